"""Times halvorine-measure over a folder of files beside ffmpeg's ebur128 filter and a libebur128 loop.

Usage: python3 benchmarks/measure-folder.py [BUILD_DIR] [RUNS]

Generates (once) 20 programme-like stereo files of 3 minutes in BUILD_DIR/bench-measure: WAV and
FLAC at 44.1 and 48 kHz. Each contender measures every file for the same readings (integrated
loudness, range, momentary and short-term, sample and true peak), first on one core, then on two:
halvorine-measure with -j 1 and -j 2; ffmpeg and the libebur128 loop one process per core. Prints
the best wall time of RUNS and the CPU time of that run (on a machine shared with other work the
CPU time is the fairer measure of cost, the wall time the one that shows scaling), the audio
measured per second and the ratios, and the machine's load.
"""

import concurrent.futures
import os
import resource
import subprocess
import sys
import time
from pathlib import Path

BUILD = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[1] / "build")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 3
TOOL = BUILD / "tools/measure/halvorine-measure"
EBUR128 = BUILD / "benchmarks/halvorine-ebur128-files"
FFMPEG = "/usr/bin/ffmpeg"
FOLDER = BUILD / "bench-measure"
FILES, SECONDS = 20, 180


def generate():
    FOLDER.mkdir(parents=True, exist_ok=True)
    made = []
    for i in range(FILES):
        rate = 44100 if i % 2 else 48000
        path = FOLDER / f"{i:02d}-{rate}.{'flac' if i % 4 >= 2 else 'wav'}"
        made.append(path)
        if path.exists():
            continue
        # Pink noise whose level swells and falls, with a tone over it: loud and quiet passages, real peaks.
        source = (f"anoisesrc=color=pink:amplitude=0.5:seed={i + 1}:sample_rate={rate}:duration={SECONDS},"
                  f"volume='0.2+0.8*abs(sin(t/{7 + i}))':eval=frame")
        subprocess.run([FFMPEG, "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source,
                        "-f", "lavfi", "-i", f"sine=frequency={220 + 20 * i}:sample_rate={rate}:duration={SECONDS}",
                        "-filter_complex", "[0][1]amix=inputs=2:weights=1 0.3,pan=stereo|c0=c0|c1=0.8*c0",
                        "-c:a", "flac" if path.suffix == ".flac" else "pcm_s24le", str(path)], check=True)
    return made


def in_parallel(jobs, commands):
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for result in pool.map(lambda c: subprocess.run(c, capture_output=True), commands):
            if result.returncode != 0:
                raise RuntimeError(result.stderr.decode()[-500:])


def split(files, parts):
    return [files[k::parts] for k in range(parts)]


def contenders(files):
    ffmpeg = lambda f: [FFMPEG, "-nostdin", "-hide_banner", "-nostats", "-i", str(f), "-af", "ebur128=peak=true+sample", "-f", "null", "-"]
    return {
        1: [("halvorine-measure -j 1", lambda: in_parallel(1, [[str(TOOL), "-q", "-j", "1", str(FOLDER)]])),
            ("ffmpeg ebur128, one process", lambda: in_parallel(1, [ffmpeg(f) for f in files])),
            ("libebur128 loop, one process", lambda: in_parallel(1, [[str(EBUR128), *map(str, files)]]))],
        2: [("halvorine-measure -j 2", lambda: in_parallel(1, [[str(TOOL), "-q", "-j", "2", str(FOLDER)]])),
            ("ffmpeg ebur128, two processes", lambda: in_parallel(2, [ffmpeg(f) for f in files])),
            ("libebur128 loop, two processes", lambda: in_parallel(2, [[str(EBUR128), *map(str, part)] for part in split(files, 2)]))],
    }


def main():
    files = generate()
    audio = FILES * SECONDS
    print(f"{FILES} files, {audio / 60:.0f} min of stereo audio (WAV and FLAC, 44.1 and 48 kHz); best of {RUNS}")
    print("load before:", os.getloadavg())
    wall, cpu = {}, {}
    for cores, group in contenders(files).items():
        for name, job in group:
            for _ in range(RUNS):
                before = resource.getrusage(resource.RUSAGE_CHILDREN)
                start = time.perf_counter()
                job()
                seconds = time.perf_counter() - start
                after = resource.getrusage(resource.RUSAGE_CHILDREN)
                if seconds < wall.get(name, float("inf")):
                    wall[name] = seconds
                    cpu[name] = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
    print("load after: ", os.getloadavg())
    print(f"{'':32s} {'wall':>8s} {'CPU':>8s} {'audio/CPU s':>12s}")
    for name in wall:
        print(f"{name:32s} {wall[name]:7.2f}s {cpu[name]:7.2f}s {audio / cpu[name]:11.0f}x")
    one, two = "halvorine-measure -j 1", "halvorine-measure -j 2"
    print(f"halvorine-measure from -j 1 to -j 2: wall time {wall[one] / wall[two]:.2f}x faster, CPU time {cpu[two] / cpu[one]:.2f}x")
    for peer in ("ffmpeg ebur128", "libebur128 loop"):
        print(f"halvorine-measure vs {peer}: {cpu[peer + ', one process'] / cpu[one]:.2f}x less CPU time; wall time "
              f"{wall[peer + ', one process'] / wall[one]:.2f}x (one core), {wall[peer + ', two processes'] / wall[two]:.2f}x (two)")

if __name__ == "__main__":
    main()
