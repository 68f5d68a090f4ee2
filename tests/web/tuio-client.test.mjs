// A real browser TUIO client, npm tuio-client reading through osc-js's
// WebSocket client plugin (npm ws in Node), against the real bridge's
// WebSocket output while it plays a looping scenario; the bridge's UDP output
// of the same run, decoded with osc-js, is the reference.
//   node tuio-client.test.mjs <brenvo-tuio> <two-touches.nwsim>
//
// The client connects while the scenario runs, so its first round may be cut
// short; a whole round it saw from the first touch down to the last touch up
// must match one round of the UDP path exactly: the same session ids, and
// for each id the same positions in the same order (the add's, then every
// update's), so no bundle was lost, merged or reordered on the way.
import assert from "node:assert/strict";
import dgram from "node:dgram";
import WebSocket from "ws";
import OSC from "osc-js";
import { Tuio11Client, TuioReceiver } from "tuio-client/dist/tuio-client.es.js";
import { startBridge, waitUntil } from "./bridge.mjs";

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

const close = (a, b) => Math.abs(a - b) < 1e-6;
const key = positions => JSON.stringify([...positions.entries()].sort());

// The UDP side: rounds of frames, from the first alive touch to none alive;
// each round maps a session id to the positions its "set" messages carried.
const udpRounds = [];
let udpRound = null;
const socket = dgram.createSocket("udp4");
socket.on("message", data => {
  const packet = new OSC.Packet();
  packet.unpack(new DataView(data.buffer, data.byteOffset, data.byteLength));
  let alive = null;
  const sets = [];
  for (const m of packet.value.bundleElements ?? [packet.value]) {
    if (m.address !== "/tuio/2Dcur") continue;
    if (m.args[0] === "set") sets.push(m.args);
    if (m.args[0] === "alive") alive = m.args.slice(1);
  }
  if (alive === null) return;
  if (alive.length > 0 && !udpRound) udpRounds.push(udpRound = new Map());
  for (const [, id, x, y] of sets) {
    if (!udpRound.has(id)) udpRound.set(id, []);
    udpRound.get(id).push([x, y]);
  }
  if (alive.length === 0) udpRound = null;
});
await new Promise(resolve => socket.bind(0, "127.0.0.1", resolve));

const bridge = await startBridge(process.argv[2], process.argv[3], ["--osc", `127.0.0.1:${socket.address().port}`]);

// The WebSocket side, through tuio-client: the same rounds, from its events.
const wsRounds = [];
let wsRound = null, down = 0;
const client = new Tuio11Client(new WebsocketTuioReceiver("127.0.0.1", bridge.wsPort));
const ignore = () => {};
const moved = c => {
  if (!wsRound.has(c.sessionId)) wsRound.set(c.sessionId, []);
  wsRound.get(c.sessionId).push([c.position.x, c.position.y]);
};
client.addTuioListener({
  addTuioCursor: c => { if (down++ === 0) wsRounds.push(wsRound = new Map()); moved(c); },
  updateTuioCursor: moved,
  removeTuioCursor: () => { if (--down === 0) wsRound.complete = true; },
  addTuioObject: ignore, updateTuioObject: ignore, removeTuioObject: ignore,
  addTuioBlob: ignore, updateTuioBlob: ignore, removeTuioBlob: ignore, refresh: ignore,
});
client.connect();

// The first round may have begun before the client was there.
await waitUntil(() => wsRounds.filter(r => r.complete).length >= 2, "two whole rounds through tuio-client");
const seen = wsRounds.filter(r => r.complete)[1];
await waitUntil(() => udpRounds.some(r => key(r) === key(seen)), "the same round on the UDP path", 10)
  .catch(() => assert.fail(`no UDP round matches what tuio-client saw: ${key(seen)}\nUDP: ${udpRounds.map(key).join("\n")}`));

const ids = [...seen.keys()].sort();
assert.equal(ids.length, 2, "two sessions");
const starts = ids.map(id => seen.get(id)[0]).sort(), ends = ids.map(id => seen.get(id).at(-1)).sort();
assert.ok(close(starts[0][0], 0.1) && close(starts[0][1], 0.8) && close(starts[1][0], 0.9) && close(starts[1][1], 0.2),
          `added where they went down: ${JSON.stringify(starts)}`);
assert.ok(close(ends[0][0], 0.49) && close(ends[0][1], 0.8) && close(ends[1][0], 0.51) && close(ends[1][1], 0.2),
          `last updates where the glides end: ${JSON.stringify(ends)}`);
for (const id of ids) assert.ok(seen.get(id).length >= 5, `session ${id} moved in several frames`);
console.log(`tuio-client: a whole round of ${ids.map(id => seen.get(id).length).join(" + ")} positions, ` +
            `identical to the UDP path's (${udpRounds.length} UDP rounds)`);
client.disconnect();
socket.close();
process.exit(0);
