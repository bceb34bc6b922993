// The browser of the web page's tests: the installed Chromium, headless,
// with a profile of its own that is removed afterwards, driven through
// puppeteer-core (which downloads no browser).
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { delimiter, join } from "node:path";
import { pathToFileURL } from "node:url";

import puppeteer from "puppeteer-core";

export const kSkip = 77;

function findOnPath(name) {
  for (const folder of (process.env.PATH || "").split(delimiter)) {
    const candidate = join(folder, name);
    if (folder !== "" && existsSync(candidate)) return candidate;
  }
  return null;
}

function runningAsRoot() {
  return typeof process.getuid === "function" && process.getuid() === 0;
}

// The folder of the built page, from $TAZUNEKO_WEB_SITE.
export function siteFolder() {
  const site = process.env.TAZUNEKO_WEB_SITE;
  if (!site || !existsSync(join(site, "index.html"))) {
    throw new Error(`no built page in TAZUNEKO_WEB_SITE=${site}`);
  }
  return site;
}

// The page's address as a file:// URL with `query` (an object or a string).
export function pageUrl(query = "") {
  const url = pathToFileURL(join(siteFolder(), "index.html"));
  url.search = typeof query === "string" ? query : new URLSearchParams(query).toString();
  return url.href;
}

// Runs `body(browser)` in a fresh headless Chromium; exits with kSkip when
// no Chromium can be started here. The browser and its profile are gone
// when this returns.
export async function withBrowser(body) {
  const executable = findOnPath("chromium");
  if (executable === null) {
    console.log("SKIP: no chromium on PATH");
    process.exit(kSkip);
  }
  const profile = mkdtempSync(join(tmpdir(), "tazuneko-chromium-"));
  const args = [
    "--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
  ];
  if (runningAsRoot()) args.push("--no-sandbox");
  let browser;
  try {
    browser = await puppeteer.launch({ executablePath: executable, headless: false, args, ignoreDefaultArgs: true,
                                       defaultViewport: null, protocolTimeout: 120000 });
  } catch (error) {
    rmSync(profile, { recursive: true, force: true });
    console.log(`SKIP: chromium does not start here: ${error.message}`);
    process.exit(kSkip);
  }
  try {
    return await body(browser);
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

// A new tab of `width` x `height` page pixels at one device pixel each.
export async function openTab(browser, width, height) {
  const tab = await browser.newPage();
  await tab.setViewport({ width, height, deviceScaleFactor: 1 });
  tab.on("pageerror", (error) => console.log(`page error: ${error.message}`));
  return tab;
}

// Waits until the page's title is `title` (or "error", which fails).
export async function waitForTitle(tab, title) {
  await tab.waitForFunction((wanted) => document.title === wanted || document.title === "error",
                            { timeout: 60000, polling: 50 }, title);
  const shown = await tab.title();
  if (shown !== title) {
    const notice = await tab.$eval("#notice", (element) => element.textContent);
    throw new Error(`the page says: ${notice}`);
  }
}

// Compares the canvas with a PNG of the program's inside the page, so that
// no picture library is needed here; the PNG's bytes are read without colour
// conversion. Gives both sizes, the pixels that differ outside the caption
// boxes of the page's frame (their count and the first few), the boxes, and
// the white pixels of the canvas in each box.
export async function compareWithProgram(tab, pngPath) {
  return tab.evaluate(async (encoded) => {
    const bytes = Uint8Array.from(atob(encoded), (character) => character.charCodeAt(0));
    const image = await createImageBitmap(new Blob([bytes], { type: "image/png" }),
                                          { colorSpaceConversion: "none", premultiplyAlpha: "none" });
    const canvas = document.getElementById("scene");
    const width = canvas.width;
    const height = canvas.height;
    const scratch = new OffscreenCanvas(image.width, image.height).getContext("2d");
    scratch.drawImage(image, 0, 0);
    const expected = scratch.getImageData(0, 0, image.width, image.height).data;
    const shown = canvas.getContext("2d").getImageData(0, 0, width, height).data;
    const boxes = tazunekoPage.textBoxes();
    const boxesAt = (x, y) => boxes.flatMap((box, index) => (x >= box.x && x < box.x + box.width && y >= box.y &&
                                                             y < box.y + box.height ? [index] : []));
    const outside = [];
    let outsideCount = 0;
    const ink = boxes.map(() => 0);
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const at = (y * width + x) * 4;
        const inside = boxesAt(x, y);
        const same = shown[at] === expected[at] && shown[at + 1] === expected[at + 1] &&
                     shown[at + 2] === expected[at + 2];
        if (!same && inside.length === 0 && outsideCount++ < 10) outside.push([x, y]);
        if (shown[at] === 255 && shown[at + 1] === 255 && shown[at + 2] === 255) {
          for (const index of inside) ++ink[index];
        }
      }
    }
    return { width, height, imageWidth: image.width, imageHeight: image.height, outside, outsideCount, boxes, ink };
  }, readFileSync(pngPath).toString("base64"));
}

// Runs the program itself with `args`; its settings folder is `configHome`.
export function runProgram(args, configHome) {
  const program = process.env.TAZUNEKO;
  if (!program) throw new Error("TAZUNEKO names no program");
  return execFileSync(program, args, { env: { ...process.env, XDG_CONFIG_HOME: configHome }, encoding: "utf8" });
}

// A check that says what it expected.
export function check(condition, what) {
  if (!condition) throw new Error(`FAILED: ${what}`);
  console.log(`ok: ${what}`);
}
