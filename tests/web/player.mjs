// Starts the scenario player and answers its WebSocket port; every test here
// plays against it. The player is killed when the test process ends.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

export function startPlayer(playerPath, args = []) {
  const child = spawn(playerPath, args, { stdio: ["pipe", "pipe", "inherit"] });
  process.on("exit", () => child.kill("SIGTERM"));
  const lines = createInterface({ input: child.stdout });
  const seen = [];
  const waiters = [];
  lines.on("line", line => {
    seen.push(line);
    for (const w of [...waiters]) if (w.test(line)) { waiters.splice(waiters.indexOf(w), 1); w.resolve(line); }
  });
  const waitForLine = (pattern, seconds = 30) => new Promise((resolve, reject) => {
    const hit = seen.find(l => pattern.test(l));
    if (hit) return resolve(hit);
    const timer = setTimeout(() => reject(new Error(`player never printed ${pattern}`)), seconds * 1000);
    waiters.push({ test: l => pattern.test(l), resolve: l => { clearTimeout(timer); resolve(l); } });
  });
  child.on("exit", code => { if (code) console.error(`player ended with status ${code}`); });
  return {
    child,
    waitForLine,
    async port() { return Number((await waitForLine(/^PORT \d+$/)).split(" ")[1]); },
  };
}

// Resolves once `condition()` holds, polling; rejects after `seconds`.
export function waitUntil(condition, what, seconds = 30) {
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
