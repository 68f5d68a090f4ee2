// Starts the real bridge (build/bin/brenvo-tuio) headless, playing a scenario
// on the stand-in touch library, on a 1000 x 500 offscreen screen, with
// settings of its own in a temporary folder. Ports are free ones the system
// picked; the bridge is ready once its --verbose log says the WebSocket
// server listens. It is stopped when the test process ends.
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";

// A TCP port nobody listens on now (the bridge takes it a moment later).
export function freeTcpPort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Resolves once `condition()` holds, polling; rejects after `seconds`.
export function waitUntil(condition, what, seconds = 60) {
  return new Promise((resolve, reject) => {
    const deadline = Date.now() + seconds * 1000;
    const tick = () => {
      if (condition()) return resolve();
      if (Date.now() > deadline) return reject(new Error(`timed out waiting for ${what}`));
      setTimeout(tick, 20);
    };
    tick();
  });
}

export async function startBridge(bridgePath, scenario, extraArgs = []) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "brenvo-web-"));
  const screen = path.join(home, "screen.json");
  fs.writeFileSync(screen, JSON.stringify({ screens: [{ name: "offscreen", x: 0, y: 0, width: 1000, height: 500,
    logicalDpi: 96, logicalBpi: 96, dpr: 1 }] }));
  const wsPort = await freeTcpPort();
  const env = { ...process.env, XDG_CONFIG_HOME: path.join(home, "config"), XDG_RUNTIME_DIR: home,
                QT_QPA_PLATFORM: `offscreen:configfile=${screen}`, LANGUAGE: "en", LC_ALL: "C.UTF-8" };
  delete env.NWSIM_SCENARIO;
  const args = ["--headless", "--verbose", "--scenario", scenario, "--ws-port", String(wsPort),
                "--xml-port", String(await freeTcpPort()), ...extraArgs];
  const child = spawn(bridgePath, args, { env, stdio: ["ignore", "inherit", "pipe"] });
  const log = [];
  createInterface({ input: child.stderr }).on("line", line => { log.push(line); console.error(`bridge: ${line}`); });
  let ended = null;
  child.on("exit", code => { ended = code; });
  process.on("exit", () => {
    child.kill("SIGTERM");
    fs.rmSync(home, { recursive: true, force: true });
  });
  const listening = `WebSocket server and live page on TCP port ${wsPort}`;
  await waitUntil(() => ended !== null || log.some(l => l.includes(listening)), "the WebSocket server to listen");
  if (ended !== null) throw new Error(`the bridge ended with status ${ended}`);
  return { child, wsPort, log };
}
