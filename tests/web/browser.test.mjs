// The live page in a real browser: Debian's chromium, headless, driven by
// puppeteer-core, opens the page the real bridge serves while its scenario
// glides two touches to their places and holds them there, reads the
// touches from the page's own state and saves a screenshot.
//   node browser.test.mjs <brenvo-tuio> <two-touches-held.nwsim> <screenshot path>
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { startBridge } from "./bridge.mjs";

const [bridgePath, scenario, screenshot] = process.argv.slice(2);
const bridge = await startBridge(bridgePath, scenario);
const port = bridge.wsPort;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "brenvo-chromium-"));
const args = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`];
if (process.getuid?.() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, args });
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 532 });
  const response = await page.goto(`http://127.0.0.1:${port}/`, { waitUntil: "load" });
  assert.equal(response.status(), 200);
  // The touches may still be gliding when the page connects; they end at
  // their last places and stay there.
  await page.waitForFunction(() => window.brenvoTouches.length === 2 &&
    window.brenvoTouches.every(t => Math.abs(t.x - 0.5) < 0.015), { timeout: 30000 });
  const touches = await page.evaluate(() => window.brenvoTouches);
  const state = await page.evaluate(() => window.brenvoState);
  const places = touches.map(t => [Math.round(t.x * 100) / 100, Math.round(t.y * 100) / 100]).sort();
  assert.deepEqual(places, [[0.49, 0.8], [0.51, 0.2]]);
  assert.equal(new Set(touches.map(t => t.id)).size, 2, "two sessions");
  assert.equal(state.connection, "connected");
  assert.equal(state.errors, 0, "every bundle read");
  await page.waitForFunction(() => document.getElementById("down").textContent === "2");
  // Beside touches that are down the rate is never "0" (nor before the first second is over).
  const fps = await page.evaluate(() => document.getElementById("fps").textContent);
  assert.ok(Number(fps) > 0, `frames/s beside 2 touches down: ${fps}`);

  // A resize that changes only the height: the canvas follows in both
  // directions (its pixels keep the page's proportions, so circles stay
  // round), it is redrawn, and the outline's bottom edge is inside it.
  const canvasFits = () => {
    const c = document.getElementById("screen");
    const r = window.devicePixelRatio || 1;
    return c.width === Math.round(c.clientWidth * r) && c.height === Math.round(c.clientHeight * r);
  };
  const before = await page.evaluate(() => ({ draws: window.brenvoState.draws, size: window.brenvoState.canvas }));
  await page.setViewport({ width: 1000, height: 700 });
  await page.waitForFunction(canvasFits, { timeout: 10000 });
  await page.waitForFunction(h => window.brenvoState.canvas[1] > h, { timeout: 10000 }, before.size[1]);
  const after = await page.evaluate(() => ({ draws: window.brenvoState.draws, size: window.brenvoState.canvas }));
  assert.equal(after.size[0], before.size[0], "the width did not change");
  assert.ok(after.draws > before.draws, "redrawn after the resize");
  const bottomEdge = await page.evaluate(() => {
    const c = document.getElementById("screen");
    const r = window.devicePixelRatio || 1;
    const [red, green, blue] = c.getContext("2d").getImageData(Math.round(c.width / 2), Math.round(c.height - 16 * r), 1, 1).data;
    return [red, green, blue];
  });
  assert.deepEqual(bottomEdge, [0x6b, 0x72, 0x80], "the outline's bottom edge is drawn");
  await page.waitForFunction(() => document.getElementById("down").textContent === "2");
  const icon = await page.goto(`http://127.0.0.1:${port}/favicon.ico`);
  assert.equal(icon.status(), 200);
  assert.equal(icon.headers()["content-type"], "image/png");
  await page.goBack({ waitUntil: "load" });
  await page.waitForFunction(() => window.brenvoTouches.length === 2, { timeout: 30000 });

  fs.mkdirSync(path.dirname(screenshot), { recursive: true });
  await page.screenshot({ path: screenshot });
  console.log(`page: ${touches.length} touches at ${JSON.stringify(places)}, ${state.frames} frames; ${screenshot}`);
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
process.exit(0);
