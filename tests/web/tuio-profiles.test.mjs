// The profiles and transports through the running bridge, read by clients we
// did not write, against the bridge's own UDP 2Dcur stream of the same run
// (decoded with osc-js) as the reference:
//   - npm tuio-client's Tuio11Client on the WebSocket path /2Dcur+2Dblb: every
//     cursor has a blob with the same session id, at the same place;
//   - npm tuio-client's Tuio20Client on the WebSocket path /tuio2: the same
//     sessions with the same positions as the 2Dcur stream;
//   - a plain TCP client of the TUIO/TCP server (--tcp-port), cutting the
//     stream at each 4-byte length and decoding each bundle with osc-js: the
//     same positions again.
//   node tuio-profiles.test.mjs <brenvo-tuio> <two-touches.nwsim>
//
// Each client connects while the scenario runs, so its first round may be
// cut short; its second whole round (first touch down to last touch up) must
// be one of the UDP path's rounds, position for position.
import assert from "node:assert/strict";
import dgram from "node:dgram";
import net from "node:net";
import WebSocket from "ws";
import OSC from "osc-js";
import { Tuio11Client, Tuio20Client, TuioReceiver } from "tuio-client/dist/tuio-client.es.js";
import { freeTcpPort, startBridge, waitUntil } from "./bridge.mjs";

// A TUIO receiver on one WebSocket path: one binary message per bundle.
class PathTuioReceiver extends TuioReceiver {
  constructor(url) { super(); this.url = url; }
  connect() {
    this.socket = new WebSocket(this.url);
    this.socket.binaryType = "arraybuffer";
    this.socket.on("message", data => forEachMessage(new Uint8Array(data), m => this.onOscMessage(m)));
    this.isConnected = true;
  }
  disconnect() { this.socket.close(); this.isConnected = false; }
}

function forEachMessage(bytes, use) {
  const packet = new OSC.Packet();
  packet.unpack(new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength));
  const walk = element => (element.bundleElements ? element.bundleElements.forEach(walk) : use(element));
  walk(packet.value);
}

const key = round => JSON.stringify([...round.entries()].sort());

// Rounds of positions by session id from a 2Dcur stream, one bundle at a
// time; a repeated position (a keep-alive) counts once.
function roundCollector() {
  const rounds = [];
  let round = null;
  return {
    rounds,
    bundle(bytes) {
      let alive = null;
      const sets = [];
      forEachMessage(bytes, m => {
        if (m.address !== "/tuio/2Dcur") return;
        if (m.args[0] === "set") sets.push(m.args);
        if (m.args[0] === "alive") alive = m.args.slice(1);
      });
      if (alive === null) return;
      if (alive.length > 0 && !round) rounds.push(round = new Map());
      for (const [, id, x, y] of sets) note(round, id, x, y);
      if (alive.length === 0 && round) { round.complete = true; round = null; }
    },
  };
}
function note(round, id, x, y) {
  if (!round.has(id)) round.set(id, []);
  const positions = round.get(id);
  const last = positions.at(-1);
  if (!last || last[0] !== x || last[1] !== y) positions.push([x, y]);
}

const udp = roundCollector();
const socket = dgram.createSocket("udp4");
socket.on("message", data => udp.bundle(new Uint8Array(data)));
await new Promise(resolve => socket.bind(0, "127.0.0.1", resolve));

const tcpPort = await freeTcpPort();
const bridge = await startBridge(process.argv[2], process.argv[3],
                                 ["--osc", `127.0.0.1:${socket.address().port}`, "--tcp-port", String(tcpPort)]);
await waitUntil(() => bridge.log.some(l => l.includes(`TUIO/TCP server on TCP port ${tcpPort}`)), "the TCP server to listen");
const ws = path => `ws://127.0.0.1:${bridge.wsPort}${path}`;

// TUIO 1.1 with blobs: cursors and blobs side by side.
const blobRounds = [];
let blobRound = null, cursorsDown = 0, blobsAdded = 0;
const mismatches = [];
const cursorsNow = new Map();
const blobClient = new Tuio11Client(new PathTuioReceiver(ws("/2Dcur+2Dblb")));
const ignore = () => {};
blobClient.addTuioListener({
  addTuioCursor: c => {
    if (cursorsDown++ === 0) blobRounds.push(blobRound = new Map());
    cursorsNow.set(c.sessionId, [c.position.x, c.position.y]);
    note(blobRound, c.sessionId, c.position.x, c.position.y);
  },
  updateTuioCursor: c => {
    cursorsNow.set(c.sessionId, [c.position.x, c.position.y]);
    note(blobRound, c.sessionId, c.position.x, c.position.y);
  },
  removeTuioCursor: c => { cursorsNow.delete(c.sessionId); if (--cursorsDown === 0) blobRound.complete = true; },
  addTuioBlob: b => { ++blobsAdded; checkBlob(b); },
  updateTuioBlob: b => checkBlob(b),
  removeTuioBlob: ignore,
  addTuioObject: ignore, updateTuioObject: ignore, removeTuioObject: ignore, refresh: ignore,
});
// A blob comes with its frame's cursor: same session id, same place, f = w·h.
function checkBlob(b) {
  const cursor = cursorsNow.get(b.sessionId);
  if (!cursor || cursor[0] !== b.position.x || cursor[1] !== b.position.y ||
      Math.abs(b.area - b.size.x * b.size.y) > 1e-6) {
    mismatches.push({ id: b.sessionId, blob: [b.position.x, b.position.y], cursor });
  }
}
blobClient.connect();

// TUIO 2.0.
const tuio2Rounds = [];
let tuio2Round = null, pointersDown = 0;
let dim = null, source = null;
const tuio2Client = new Tuio20Client(new PathTuioReceiver(ws("/tuio2")));
tuio2Client.addTuioListener({
  tuioAdd: o => {
    if (pointersDown++ === 0) tuio2Rounds.push(tuio2Round = new Map());
    note(tuio2Round, o.sessionId, o.pointer.position.x, o.pointer.position.y);
  },
  tuioUpdate: o => note(tuio2Round, o.sessionId, o.pointer.position.x, o.pointer.position.y),
  tuioRemove: () => { if (--pointersDown === 0) tuio2Round.complete = true; },
  tuioRefresh: () => { dim = tuio2Client.dim; source = tuio2Client.source; },
});
tuio2Client.connect();

// TUIO over TCP: cut at each length, one bundle each.
const tcp = roundCollector();
let pending = Buffer.alloc(0), tcpBundles = 0;
const tcpClient = net.connect(tcpPort, "127.0.0.1");
tcpClient.on("data", chunk => {
  pending = Buffer.concat([pending, chunk]);
  while (pending.length >= 4 && pending.length >= 4 + pending.readUInt32BE(0)) {
    const size = pending.readUInt32BE(0);
    tcp.bundle(new Uint8Array(pending.subarray(4, 4 + size)));
    ++tcpBundles;
    pending = pending.subarray(4 + size);
  }
});

const secondWhole = rounds => rounds.filter(r => r.complete)[1];
await waitUntil(() => secondWhole(blobRounds) && secondWhole(tuio2Rounds) && secondWhole(tcp.rounds),
                "two whole rounds on every client");
for (const [name, rounds] of [["2Dcur+2Dblb", blobRounds], ["tuio2", tuio2Rounds], ["tcp", tcp.rounds]]) {
  const seen = secondWhole(rounds);
  assert.equal(seen.size, 2, `${name}: two sessions`);
  for (const positions of seen.values()) assert.ok(positions.length >= 5, `${name}: each session moved in several frames`);
  await waitUntil(() => udp.rounds.some(r => key(r) === key(seen)), `${name}: the same round on the UDP path`, 10)
    .catch(() => assert.fail(`${name}: no UDP round matches ${key(seen)}\nUDP: ${udp.rounds.map(key).join("\n")}`));
}
assert.ok(blobsAdded >= 4, `blobs came with the cursors (${blobsAdded})`);
assert.deepEqual(mismatches, [], "every blob with its cursor's session id and place");
assert.equal(dim, (1000 << 16) | 500, "the TUIO 2.0 dimension is the screen's");
assert.match(source, /^[^:@]+:\d+@[\d.]+$/, "source name:instance@address");
console.log(`profiles: 2Dcur+2Dblb (${blobsAdded} blobs), tuio2 (source ${source}), TCP (${tcpBundles} bundles) ` +
            `each match a round of the UDP 2Dcur path (${udp.rounds.length} rounds)`);
blobClient.disconnect();
tuio2Client.disconnect();
tcpClient.destroy();
socket.close();
process.exit(0);
