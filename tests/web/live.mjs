// The live page: one frame every 90 ms on the scene's own timer however
// often the browser could paint, no frames while the tab is hidden, and the
// frames again once it is seen; its links stay inside its folder; a new
// window size starts a new scene of that size.
import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";

import { check, openTab, pageUrl, withBrowser } from "./browser.mjs";

// Records the time of every frame the module shows from now on.
function countFrames() {
  window.frameTimes = [];
  const showFrame = tazunekoPage.showFrame;
  tazunekoPage.showFrame = (...args) => {
    window.frameTimes.push(performance.now());
    showFrame(...args);
  };
}

async function openLivePage(tab) {
  await tab.goto(pageUrl());
  await tab.waitForFunction(() => document.getElementById("scene").width > 0, { polling: 20 });
  await tab.evaluate(countFrames);
}

async function framesSoFar(tab) {
  return tab.evaluate(() => window.frameTimes.length);
}

async function waitForFrames(tab, count) {
  await tab.waitForFunction((wanted) => window.frameTimes.length >= wanted, { polling: 20, timeout: 60000 }, count);
}

await withBrowser(async (browser) => {
  const watched = await openTab(browser, 640, 480);
  await openLivePage(watched);
  await waitForFrames(watched, 12);
  const times = await watched.evaluate(() => window.frameTimes);
  const average = (times[times.length - 1] - times[1]) / (times.length - 2);
  check(average >= 85, `frames follow the 90 ms timer (${average.toFixed(1)} ms apart on average)`);

  // Another tab in front hides this one: while the other page runs ten
  // frames of its own, this one runs none but the one that may be on its way.
  const other = await openTab(browser, 640, 480);
  await other.bringToFront();
  check(await watched.evaluate(() => document.hidden), "the first tab is hidden");
  const beforeHiding = await framesSoFar(watched);
  await openLivePage(other);
  await waitForFrames(other, 10);
  const whileHidden = (await framesSoFar(watched)) - beforeHiding;
  check(whileHidden <= 1, `no frames while hidden (${whileHidden})`);
  await watched.bringToFront();
  await waitForFrames(watched, beforeHiding + whileHidden + 3);
  check(true, "frames come again once the tab is seen");

  // Every link of the page and of its introduction names a file of the
  // folder, so that the folder works from disk as it is.
  for (const page of ["index.html", "about.html"]) {
    await other.goto(new URL(page, pageUrl()).href);
    const links = await other.$$eval("a[href]", (anchors) => anchors.map((anchor) => anchor.href));
    const missing = links.filter((link) => link.startsWith("file:") && !existsSync(fileURLToPath(link.split("#")[0])));
    check(links.length > 0 && missing.length === 0, `${page}: its ${links.length} links are in the folder (${missing})`);
  }

  // A new size is a new scene: the canvas takes the window's device size.
  await watched.setViewport({ width: 500, height: 300, deviceScaleFactor: 2 });
  await watched.waitForFunction(() => {
    const canvas = document.getElementById("scene");
    return canvas.width === 1000 && canvas.height === 600 && canvas.style.width === "500px";
  }, { polling: 50, timeout: 60000 });
  check(true, "at 500x300 page pixels and a ratio of 2 the canvas is 1000x600 device pixels, shown at 500x300");
});
