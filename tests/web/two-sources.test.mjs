// Two touch screens as two TUIO sources of the UDP output, read by npm
// tuio-client's Tuio11Client:
//   node two-sources.test.mjs <tuio_two_sources_sender>
// Tuio11Client keeps one alive list and one frame sequence per client and
// ignores the source message, so an application keeps one client per source
// string, as this test does from each bundle's source message (osc-js
// decodes the datagrams). Each source then shows its own cursor (both have
// session id 1), none of its frames dropped as late, and source 1's lift
// leaves source 2's finger alive until the end.
import assert from "node:assert/strict";
import dgram from "node:dgram";
import { spawn } from "node:child_process";
import OSC from "osc-js";
import { Tuio11Client, TuioReceiver } from "tuio-client/dist/tuio-client.es.js";
import { waitUntil } from "./bridge.mjs";

class ForwardedReceiver extends TuioReceiver {
  connect() { this.isConnected = true; }
  disconnect() { this.isConnected = false; }
}

const close = (a, b) => Math.abs(a - b) < 1e-6;
const clients = new Map();   // source string -> { client, receiver, events }
const log = [];              // [source, event, session id, x, y] in arrival order
const clientFor = source => {
  if (!clients.has(source)) {
    const receiver = new ForwardedReceiver();
    const client = new Tuio11Client(receiver);
    const note = kind => c => log.push([source, kind, c.sessionId, c.position.x, c.position.y]);
    const ignore = () => {};
    client.addTuioListener({
      addTuioCursor: note("add"), updateTuioCursor: note("update"), removeTuioCursor: note("remove"),
      addTuioObject: ignore, updateTuioObject: ignore, removeTuioObject: ignore,
      addTuioBlob: ignore, updateTuioBlob: ignore, removeTuioBlob: ignore, refresh: ignore,
    });
    client.connect();
    clients.set(source, { client, receiver });
  }
  return clients.get(source);
};

const socket = dgram.createSocket("udp4");
socket.on("message", data => {
  const packet = new OSC.Packet();
  packet.unpack(new DataView(data.buffer, data.byteOffset, data.byteLength));
  const messages = packet.value.bundleElements ?? [packet.value];
  const named = messages.find(m => m.address === "/tuio/2Dcur" && m.args[0] === "source");
  assert.ok(named, "every bundle names its source");
  const { receiver } = clientFor(named.args[1]);
  for (const m of messages) receiver.onOscMessage(m);
});
await new Promise(resolve => socket.bind(0, "127.0.0.1", resolve));

const sender = spawn(process.argv[2], [String(socket.address().port)], { stdio: "inherit" });
const exitCode = await new Promise(resolve => sender.on("exit", resolve));
assert.equal(exitCode, 0, "the sender sent every frame");
const removed = source => log.some(([s, kind]) => s === source && kind === "remove");
await waitUntil(() => removed("wall:1@10.0.0.5") && removed("wall:2@10.0.0.5"), "both sources' fingers lifted", 20);

assert.deepEqual([...clients.keys()].sort(), ["wall:1@10.0.0.5", "wall:2@10.0.0.5"], "two sources, no bare name");
const of = source => log.filter(([s]) => s === source);
for (const [source, start, end, updates] of [
  ["wall:1@10.0.0.5", [0.1, 0.8], [0.2, 0.8], 5],
  ["wall:2@10.0.0.5", [0.8, 0.2], [0.8, 0.52], 8],
]) {
  const events = of(source);
  const kinds = events.map(([, kind]) => kind);
  assert.deepEqual(kinds, ["add", ...Array(updates).fill("update"), "remove"],
                   `${source}: one cursor, every frame applied (none dropped as late): ${JSON.stringify(events)}`);
  assert.ok(events.every(([, , id]) => id === 1), `${source}: session id 1`);
  const [, , , x0, y0] = events[0], [, , , x1, y1] = events.at(-2);
  assert.ok(close(x0, start[0]) && close(y0, start[1]), `${source} went down at ${start}: ${x0}, ${y0}`);
  assert.ok(close(x1, end[0]) && close(y1, end[1]), `${source} last moved to ${end}: ${x1}, ${y1}`);
}
// Source 1's lift removed only its own cursor: source 2's moved on after it.
const lift = log.findIndex(([s, kind]) => s === "wall:1@10.0.0.5" && kind === "remove");
assert.ok(log.slice(lift + 1).filter(([s, kind]) => s === "wall:2@10.0.0.5" && kind === "update").length === 3,
          `source 2's finger lived on after source 1's lift: ${JSON.stringify(log)}`);
console.log(`tuio-client: two sources, ${of("wall:1@10.0.0.5").length} + ${of("wall:2@10.0.0.5").length} cursor events`);
socket.close();
process.exit(0);
