// The settings panel: it shows and saves the settings file's five keys in
// the page's storage, Cancel leaves them, a reload reads them, the address
// overrides them for one visit only, and hostile stored values are read as
// the settings file reads the same text.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { check, compareWithProgram, openTab, pageUrl, runProgram, waitForTitle, withBrowser } from "./browser.mjs";

const kKeys = ["DSP", "RGBR", "RGBG", "RGBB", "COMM"];
const kRadioIds = [1070, 1071, 1074, 1075, 1076, 1077, 1078, 1079, 1080, 1081];

async function stored(tab) {
  return tab.evaluate((keys) => Object.fromEntries(keys.map((key) => [key, localStorage.getItem(key)])), kKeys);
}

async function setStored(tab, values) {
  await tab.evaluate((entries) => {
    localStorage.clear();
    for (const [key, value] of entries) localStorage.setItem(key, value);
  }, Object.entries(values));
}

async function openPanel(tab) {
  await tab.click("#open-settings");
  await tab.waitForSelector("#panel:not([hidden])");
}

async function checkedIds(tab) {
  return tab.evaluate((ids) => ids.filter((id) => document.getElementById(`control-${id}`).checked), kRadioIds);
}

// Clicks a radio button where the user would: on its label.
async function clickRadio(tab, id) {
  const label = await tab.$(`label:has(#control-${id})`);
  await label.click();
}

async function clickButton(tab, id) {
  await tab.click(`#control-${id}`);
  await tab.waitForSelector("#panel[hidden]", { hidden: true });
}

async function loadLive(tab, query = "") {
  await tab.goto(pageUrl(query));
  await tab.waitForFunction(() => document.getElementById("scene").width > 0, { polling: 50 });
}

// The red, green and blue of the pixel in the middle of frame 0 at 200x200,
// where only the background lies.
async function backgroundOfFrame(tab, query = {}) {
  await tab.goto(pageUrl({ frame: 0, size: "200x200", clock: 1000, ...query }));
  await waitForTitle(tab, "frame 0");
  return tab.evaluate(() => [...document.getElementById("scene").getContext("2d").getImageData(100, 100, 1, 1).data]
    .slice(0, 3));
}

const scratch = mkdtempSync(join(tmpdir(), "tazuneko-web-settings-"));
try {
  await withBrowser(async (browser) => {
    const tab = await openTab(browser, 640, 480);
    const alerts = [];
    tab.on("dialog", async (dialog) => {
      alerts.push(dialog.message());
      await dialog.dismiss();
    });

    // No stored settings: the defaults are shown, and Cancel after changes
    // stores nothing.
    await loadLive(tab);
    await openPanel(tab);
    check(JSON.stringify(await checkedIds(tab)) === "[1070,1074,1081]", "with nothing stored: ランダム, 黒, 表示しない");
    for (const id of [1071, 1078, 1080]) await clickRadio(tab, id);
    await clickButton(tab, 2);
    check(Object.values(await stored(tab)).every((value) => value === null), "Cancel stores nothing");

    // OK stores the five keys as the dialog writes them; a reload shows them.
    await openPanel(tab);
    check(JSON.stringify(await checkedIds(tab)) === "[1070,1074,1081]", "Cancel left the defaults");
    for (const id of [1071, 1078, 1080]) await clickRadio(tab, id);
    await clickButton(tab, 1);
    check(JSON.stringify(await stored(tab)) === JSON.stringify({ DSP: "0", RGBR: "0", RGBG: "0", RGBB: "255", COMM: "1" }),
          "OK stores DSP 0, blue (0, 0, 255) and COMM 1");
    await loadLive(tab);
    await openPanel(tab);
    check(JSON.stringify(await checkedIds(tab)) === "[1071,1078,1080]", "after a reload: 順番, 青, 表示する");
    await clickButton(tab, 2);

    // The scene reads the stored settings; the address overrides them for
    // this visit and leaves the storage as it was.
    check(JSON.stringify(await backgroundOfFrame(tab)) === "[0,0,255]", "a scene starts on the stored blue");
    check(JSON.stringify(await backgroundOfFrame(tab, { background: "red" })) === "[255,0,0]",
          "?background=red paints this visit red");
    check((await stored(tab)).RGBB === "255" && (await stored(tab)).RGBR === "0", "the override is not stored");
    check(JSON.stringify(await backgroundOfFrame(tab)) === "[0,0,255]", "the next visit is blue again");
    check(JSON.stringify(await backgroundOfFrame(tab, { background: "mauve", order: "sideways" })) === "[0,0,255]",
          "words the command line does not know leave the stored settings");

    // Values the dialog never writes: shown by the file's rules, and OK
    // rewrites all five keys with what is shown.
    await setStored(tab, { DSP: "2", RGBR: "128", RGBG: "0", RGBB: "0", COMM: "abc" });
    await loadLive(tab);
    await openPanel(tab);
    check(JSON.stringify(await checkedIds(tab)) === "[1071,1081]", "DSP 2, colour (128, 0, 0), COMM abc: 順番, no colour, 表示しない");
    await clickButton(tab, 1);
    check(JSON.stringify(await stored(tab)) === JSON.stringify({ DSP: "0", RGBR: "128", RGBG: "0", RGBB: "0", COMM: "0" }),
          "OK without changes writes DSP 0, keeps the colour no button stands for, and writes COMM 0");

    // Hostile stored values give the frame that the same text in the
    // settings file gives the program (a value's line ends at its first
    // line break).
    const hostile = ["abc", "-1", "99999999999", "  77", "77abc", "+200", "255\r\nRGBG=255", "\u0000",
                     "１２３", "", "0x40", "9".repeat(100000), "<script>alert(1)</script>"];
    for (const [index, value] of hostile.entries()) {
      const values = { DSP: value, RGBR: value, RGBG: "30", RGBB: value, COMM: value };
      const configHome = join(scratch, `config-${index}`);
      mkdirSync(configHome);
      const lines = Object.entries(values).map(([key, text]) => `${key}=${text.split(/[\r\n\0]/)[0]}`);
      writeFileSync(join(configHome, "Tazuneko.ini"), `[Tazuneko]\n${lines.join("\n")}\n`);
      const frames = join(scratch, `frames-${index}`);
      runProgram(["--render", "1", "--size", "200x200", "--clock", "1000", "--frames", frames], configHome);
      await setStored(tab, values);
      await backgroundOfFrame(tab);
      const { outsideCount } = await compareWithProgram(tab, join(frames, "frame-000000.png"));
      check(outsideCount === 0, `stored ${JSON.stringify(value.length > 20 ? value.slice(0, 8) + "…" : value)}: the frame the settings file gives`);
    }

    // A stored value far larger than a settings file may be does not keep
    // OK from replacing it.
    await setStored(tab, { DSP: "7".repeat(2000000), RGBR: "0", RGBG: "0", RGBB: "0", COMM: "0" });
    await loadLive(tab);
    await openPanel(tab);
    check(JSON.stringify(await checkedIds(tab)) === "[1071,1074,1081]", "a 2-million-digit DSP reads as in turn");
    await clickRadio(tab, 1070);
    await clickButton(tab, 1);
    check((await stored(tab)).DSP === "1", "OK replaces it");
    check(alerts.length === 0, `no warning was shown (${alerts.join(" / ")})`);

    // Storage that refuses to keep the settings: OK says so, and the panel
    // closes as the dialog does.
    const refusing = await openTab(browser, 640, 480);
    const warnings = [];
    refusing.on("dialog", async (dialog) => {
      warnings.push(dialog.message());
      await dialog.dismiss();
    });
    await refusing.evaluateOnNewDocument(() => {
      Storage.prototype.setItem = () => {
        throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      };
    });
    await loadLive(refusing);
    await openPanel(refusing);
    await clickRadio(refusing, 1075);
    await clickButton(refusing, 1);
    check(warnings.length === 1 && warnings[0].startsWith("設定を保存できませんでした。") &&
          warnings[0].includes("localStorage") && warnings[0].includes("quota"),
          `a refused save is reported: ${JSON.stringify(warnings)}`);
  });
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
