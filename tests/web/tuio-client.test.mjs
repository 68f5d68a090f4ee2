// A real browser TUIO client, npm tuio-client reading through osc-js's
// WebSocket client plugin (npm ws in Node), against the WebSocket output; the
// UDP output of the same run is decoded with osc-js as the reference.
//   node tuio-client.test.mjs <path of ws_scenario_player>
import assert from "node:assert/strict";
import dgram from "node:dgram";
import WebSocket from "ws";
import OSC from "osc-js";
import { Tuio11Client, TuioReceiver } from "tuio-client/dist/tuio-client.es.js";
import { startPlayer, waitUntil } from "./player.mjs";

globalThis.WebSocket ??= WebSocket;

class WebsocketTuioReceiver extends TuioReceiver {
  constructor(host, port) {
    super();
    this.osc = new OSC({ plugin: new OSC.WebsocketClientPlugin({ host, port }) });
    this.osc.on("*", message => this.onOscMessage(message));
  }
  connect() { this.osc.open(); this.isConnected = true; }
  disconnect() { this.osc.close(); this.isConnected = false; }
}

// The UDP side: the last "set" position of every session id and the ids seen.
const udp = { last: new Map(), datagrams: 0 };
const socket = dgram.createSocket("udp4");
socket.on("message", data => {
  udp.datagrams++;
  const packet = new OSC.Packet();
  packet.unpack(new DataView(data.buffer, data.byteOffset, data.byteLength));
  for (const m of packet.value.bundleElements ?? [packet.value]) {
    if (m.address === "/tuio/2Dcur" && m.args[0] === "set") udp.last.set(m.args[1], [m.args[2], m.args[3]]);
  }
});
await new Promise(resolve => socket.bind(0, "127.0.0.1", resolve));

const player = startPlayer(process.argv[2], ["--udp", String(socket.address().port)]);
const port = await player.port();

const events = { add: [], update: [], remove: [] };
const record = kind => c => events[kind].push({ id: c.sessionId, x: c.position.x, y: c.position.y });
const client = new Tuio11Client(new WebsocketTuioReceiver("127.0.0.1", port));
const ignore = () => {};
client.addTuioListener({
  addTuioCursor: record("add"), updateTuioCursor: record("update"), removeTuioCursor: record("remove"),
  addTuioObject: ignore, updateTuioObject: ignore, removeTuioObject: ignore,
  addTuioBlob: ignore, updateTuioBlob: ignore, removeTuioBlob: ignore, refresh: ignore,
});
client.connect();

await player.waitForLine(/^DONE$/);
await waitUntil(() => events.remove.length === 2 && udp.last.size === 2, "both removals and both UDP ids");

const ids = [...udp.last.keys()].sort();
assert.deepEqual(events.add.map(e => e.id).sort(), ids, "added with the UDP path's session ids");
assert.deepEqual(events.remove.map(e => e.id).sort(), ids, "removed with the same ids");
// A client that falls behind skips to the newest frame, so on a loaded machine
// some of the 39 moves per touch may be merged away; most must arrive.
for (const id of ids) {
  const updates = events.update.filter(e => e.id === id);
  assert.ok(updates.length >= 20, `session ${id}: updates while it moves (${updates.length})`);
  const last = updates[updates.length - 1];
  const [ux, uy] = udp.last.get(id);
  assert.ok(Math.abs(last.x - ux) < 1e-6 && Math.abs(last.y - uy) < 1e-6,
            `session ${id}: WebSocket (${last.x}, ${last.y}) and UDP (${ux}, ${uy}) agree`);
}
// The scenario's last positions on its 1000 x 500 screen.
const finals = ids.map(id => udp.last.get(id).map(v => Math.round(v * 100) / 100));
assert.deepEqual(finals.sort(), [[0.49, 0.8], [0.51, 0.2]]);
const first = events.add.find(e => e.id === ids[0]);
assert.ok(Math.abs(first.x - 0.1) < 1e-6 || Math.abs(first.x - 0.9) < 1e-6, `first place (${first.x})`);
console.log(`tuio-client: ${events.add.length} added, ${events.update.length} updates, ${events.remove.length} removed; ${udp.datagrams} UDP bundles`);
client.disconnect();
socket.close();
process.exit(0);
