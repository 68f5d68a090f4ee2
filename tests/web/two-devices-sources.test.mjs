// Two devices of the stand-in touch library through the real bridge under
// --touch-screens sources, read by npm tuio-client's Tuio11Client:
//   node two-devices-sources.test.mjs <brenvo-tuio> <two-devices.nwsim>
// Tuio11Client ignores the source message, so the test keeps one client per
// source string (from each bundle's source message, osc-js decoding the
// datagrams), as an application would. Each device is then a source of its
// own with one cursor in fractions of its own monitor, and device 1's lift
// leaves device 2's finger alive.
import assert from "node:assert/strict";
import dgram from "node:dgram";
import OSC from "osc-js";
import { Tuio11Client, TuioReceiver } from "tuio-client/dist/tuio-client.es.js";
import { startBridge, waitUntil } from "./bridge.mjs";

class ForwardedReceiver extends TuioReceiver {
  connect() { this.isConnected = true; }
  disconnect() { this.isConnected = false; }
}

const clients = new Map();   // source string -> receiver
const log = [];              // [source, event, session id, x, y, arrival ms] in arrival order
const receiverFor = source => {
  if (!clients.has(source)) {
    const receiver = new ForwardedReceiver();
    const client = new Tuio11Client(receiver);
    const note = kind => c => log.push([source, kind, c.sessionId, c.position.x, c.position.y, Date.now()]);
    const ignore = () => {};
    client.addTuioListener({
      addTuioCursor: note("add"), updateTuioCursor: note("update"), removeTuioCursor: note("remove"),
      addTuioObject: ignore, updateTuioObject: ignore, removeTuioObject: ignore,
      addTuioBlob: ignore, updateTuioBlob: ignore, removeTuioBlob: ignore, refresh: ignore,
    });
    client.connect();
    clients.set(source, receiver);
  }
  return clients.get(source);
};

const socket = dgram.createSocket("udp4");
socket.on("message", data => {
  const packet = new OSC.Packet();
  packet.unpack(new DataView(data.buffer, data.byteOffset, data.byteLength));
  const messages = packet.value.bundleElements ?? [packet.value];
  const named = messages.find(m => m.address === "/tuio/2Dcur" && m.args[0] === "source");
  if (!named) return;   // not a TUIO bundle of the bridge
  const receiver = receiverFor(named.args[1]);
  for (const m of messages) receiver.onOscMessage(m);
});
await new Promise(resolve => socket.bind(0, "127.0.0.1", resolve));

const [bridgePath, scenario] = process.argv.slice(2);
await startBridge(bridgePath, scenario, ["--touch-screens", "sources", "--source-name", "wall@127.0.0.1",
                                         "--osc", `127.0.0.1:${socket.address().port}`]);
const seen = (source, kind) => log.filter(([s, k]) => s === source && k === kind);
await waitUntil(() => seen("wall:1@127.0.0.1", "remove").length > 0 && seen("wall:2@127.0.0.1", "remove").length > 0,
                "both devices' fingers lifted", 60);

assert.deepEqual([...clients.keys()].sort(), ["wall:1@127.0.0.1", "wall:2@127.0.0.1"], "a source per device");
const near = (a, b) => Math.abs(a - b) < 1e-4;
for (const [source, x, y] of [["wall:1@127.0.0.1", 0.5, 0.75], ["wall:2@127.0.0.1", 0.25, 0.25]]) {
  const added = seen(source, "add");
  assert.equal(added.length, 1, `${source}: one cursor`);
  assert.ok(near(added[0][3], x) && near(added[0][4], y), `${source}: at (${added[0][3]}, ${added[0][4]})`);
  assert.equal(seen(source, "remove").length, 1, `${source}: lifted once`);
}
// The scenario lifts device 2's finger half a second after device 1's: had
// device 1's lift ended it too, both would go at once.
const [lift1, lift2] = ["wall:1@127.0.0.1", "wall:2@127.0.0.1"].map(source => seen(source, "remove")[0][5]);
assert.ok(lift2 - lift1 > 100, `device 2's finger outlives device 1's lift (${lift2 - lift1} ms later)`);
socket.close();
console.log("two devices as two sources: ok");
process.exit(0);
