// The CPU that an open meter window costs: the app or host process and every
// process it started (the web view's engine), read from /proc over a fixed
// time, each case under its own private X server.
//   node benchmarks/window-cpu.mjs [build dir] [seconds to measure] [only cases whose name holds this]
// Cases: the Standalone app with its window open and no audio device; the
// built VST3 in a small host with its editor open and no audio; the same with
// programme-like audio streamed through it in real time.
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..");
const build = path.resolve(process.argv[2] || path.join(root, "build"));
const MEASURE_S = Number(process.argv[3] || 20);
// Long enough for the page to load its fonts and draw, even on a busy machine.
const WARM_UP_S = 12;
const TICKS = Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim());
const xvfb = path.join(root, "tests/host/run-under-xvfb.sh");

function find(dir, name) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, entry.name);
    if (entry.isDirectory()) {
      const hit = find(p, name);
      if (hit) return hit;
    } else if (entry.name === name && p.includes(path.sep + "Standalone" + path.sep)) {
      return p;
    }
  }
  return null;
}

const host = path.join(build, "benchmarks", "halvorine-window-cpu-host");
const cases = [
  { name: "Standalone, idle", command: [find(path.join(build, "plugin"), "Halvorine")] },
  { name: "VST3 in a host, idle", command: [host, "idle", String(WARM_UP_S + MEASURE_S + 5)] },
  { name: "VST3 in a host, programme playing", command: [host, "programme", String(WARM_UP_S + MEASURE_S + 5)] },
];

// pid -> { parent, name, ticks } for every process readable now.
function processes() {
  const all = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
    } catch {
      continue;
    }
    // The name may hold spaces and parentheses; the fields after its last ")" are fixed.
    const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
    const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    all.set(Number(entry), { parent: Number(f[1]), name, ticks: Number(f[11]) + Number(f[12]) });
  }
  return all;
}

function descendants(all, rootPid) {
  const out = new Map();
  const todo = [rootPid];
  while (todo.length) {
    const parent = todo.pop();
    for (const [pid, p] of all) {
      if (p.parent === parent && !out.has(pid)) {
        out.set(pid, p);
        todo.push(pid);
      }
    }
  }
  return out;
}

const sleep = (s) => new Promise((r) => setTimeout(r, s * 1000));
const loadAverage = () => fs.readFileSync("/proc/loadavg", "utf8").split(" ")[0];

async function measure(c) {
  const child = spawn(xvfb, c.command, { detached: true, stdio: "ignore" });
  try {
    await sleep(WARM_UP_S);
    const before = descendants(processes(), child.pid);
    const load0 = loadAverage();
    await sleep(MEASURE_S);
    const after = descendants(processes(), child.pid);
    const load1 = loadAverage();
    const byName = new Map();
    for (const [pid, p] of after) {
      // The X server stands in for a desktop's display server; the wrapper only waits.
      if (p.name === "Xvfb" || p.name.startsWith("run-under-xvfb")) continue;
      const used = p.ticks - (before.get(pid)?.ticks ?? 0);
      byName.set(p.name, (byName.get(p.name) ?? 0) + used);
    }
    const xserver = [...after.values()].filter((p) => p.name === "Xvfb")
      .reduce((s, p) => s + p.ticks, 0) - [...before.values()].filter((p) => p.name === "Xvfb").reduce((s, p) => s + p.ticks, 0);
    const pct = (ticks) => (100 * ticks / TICKS / MEASURE_S).toFixed(1);
    const total = [...byName.values()].reduce((s, t) => s + t, 0);
    console.log(`${c.name}: ${pct(total)} % of one core over ${MEASURE_S} s`);
    for (const [name, ticks] of [...byName].sort((a, b) => b[1] - a[1])) console.log(`  ${name.padEnd(24)} ${pct(ticks)} %`);
    console.log(`  (X server ${pct(xserver)} %, not counted; load average ${load0} -> ${load1})`);
  } finally {
    try {
      process.kill(-child.pid, "SIGTERM");
    } catch {
      // already gone
    }
    await sleep(2);
  }
}

for (const c of cases.filter((k) => k.name.includes(process.argv[4] ?? ""))) {
  if (!c.command[0] || !fs.existsSync(c.command[0])) {
    console.log(`${c.name}: not built (${c.command[0] ?? "Standalone app"} missing)`);
    continue;
  }
  await measure(c);
}
