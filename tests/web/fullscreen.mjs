// The page as a screen saver: "f" and the button go full screen with the
// cursor hidden; then a key, a click, the wheel or a pointer move of more
// than 4 pixels (|dx| + |dy|) from where the pointer was first seen ends it,
// and a move of 4 does not. After it the page's scene runs on. Input arrives as the browser's own input events.
import { check, openTab, pageUrl, withBrowser } from "./browser.mjs";

async function enterFullScreen(tab, how) {
  if (how === "key") await tab.keyboard.press("f");
  else await tab.click("#saver");
  await tab.waitForFunction(() => document.fullscreenElement !== null && tazunekoPage.saverActive(),
                            { polling: 50, timeout: 30000 });
  check(await tab.evaluate(() => getComputedStyle(document.getElementById("scene")).cursor === "none"),
        `full screen by ${how}: the cursor is hidden`);
}

async function waitForWindowed(tab) {
  await tab.waitForFunction(() => document.fullscreenElement === null && !tazunekoPage.saverActive(),
                            { polling: 50, timeout: 30000 });
}

// Each ending starts from full screen with the pointer first seen at
// (100, 100).
const endings = [
  { what: "a key", act: (tab) => tab.keyboard.press("a") },
  { what: "a click", act: (tab) => tab.mouse.click(100, 100) },
  { what: "a 5-pixel move", act: (tab) => tab.mouse.move(103, 102) },
  { what: "a 5-pixel move up and left", act: (tab) => tab.mouse.move(96, 99) },
  { what: "a turn of the wheel", act: (tab) => tab.mouse.wheel({ deltaY: 100 }) },
];

await withBrowser(async (browser) => {
  const tab = await openTab(browser, 800, 600);
  await tab.goto(pageUrl());
  await tab.waitForFunction(() => document.getElementById("scene").width > 0, { polling: 50 });
  for (const [index, ending] of endings.entries()) {
    await tab.mouse.move(100, 100);
    await enterFullScreen(tab, index % 2 === 0 ? "key" : "button");
    await tab.mouse.move(100, 100);
    // A move of exactly the slack, answered before the next command is sent.
    await tab.mouse.move(102, 102);
    await tab.mouse.move(104, 100);
    check(await tab.evaluate(() => tazunekoPage.saverActive() && document.fullscreenElement !== null),
          "moves of 4 pixels leave the saver running");
    await ending.act(tab);
    await waitForWindowed(tab);
    check(true, `${ending.what} ends full screen`);
  }

  // Once the saver has ended the page goes on showing frames, and full
  // screen left by the browser itself ends the saver as input would: the
  // next key is the page's own again.
  await tab.evaluate(() => {
    window.framesShown = 0;
    const showFrame = tazunekoPage.showFrame;
    tazunekoPage.showFrame = (...args) => {
      window.framesShown += 1;
      showFrame(...args);
    };
  });
  await tab.waitForFunction(() => window.framesShown >= 3, { polling: 50, timeout: 30000 });
  check(true, "frames go on after the saver has ended");
  await enterFullScreen(tab, "key");
  await tab.evaluate(() => document.exitFullscreen());
  await waitForWindowed(tab);
  const framesBefore = await tab.evaluate(() => window.framesShown);
  await tab.waitForFunction((before) => window.framesShown >= before + 3, { polling: 50, timeout: 30000 },
                           framesBefore);
  check(true, "full screen left by the browser ends the saver, and frames go on");
  await enterFullScreen(tab, "key");
  await tab.keyboard.press("a");
  await waitForWindowed(tab);
  check(true, "a saver started after the browser left full screen ends on a key");

  // With two device pixels to a page pixel the slack is still 4 pixels of
  // the screen: 2 page pixels stay, 3 end it.
  await tab.setViewport({ width: 800, height: 600, deviceScaleFactor: 2 });
  await tab.mouse.move(100, 100);
  await enterFullScreen(tab, "key");
  await tab.mouse.move(100, 100);
  await tab.mouse.move(101, 101);
  check(await tab.evaluate(() => tazunekoPage.saverActive()), "at a ratio of 2, a move of 2 page pixels leaves it running");
  await tab.mouse.move(102, 101);
  await waitForWindowed(tab);
  check(true, "at a ratio of 2, a move of 3 page pixels ends it");
  await tab.setViewport({ width: 800, height: 600, deviceScaleFactor: 1 });

  // ?saver=1 goes full screen on the first gesture, which does not end it.
  await tab.goto(pageUrl({ saver: "1" }));
  await tab.waitForFunction(() => document.getElementById("scene").width > 0, { polling: 50 });
  check(await tab.evaluate(() => document.fullscreenElement === null), "?saver=1 waits for a gesture");
  await tab.mouse.click(300, 300);
  await tab.waitForFunction(() => document.fullscreenElement !== null && tazunekoPage.saverActive(),
                            { polling: 50, timeout: 30000 });
  check(true, "?saver=1: the first click goes full screen");
  await tab.keyboard.press("Enter");
  await waitForWindowed(tab);
  check(true, "?saver=1: a key then ends it");
});
