"""Writes a 10 s stereo 48 kHz 16-bit WAV of a 1 kHz sine at -18 dBFS peak."""

import math
import struct
import sys
import wave

RATE = 48000
SECONDS = 10
AMPLITUDE = 10 ** (-18 / 20)


def main(path: str) -> None:
    frames = bytearray()
    for n in range(RATE * SECONDS):
        value = round(AMPLITUDE * 32767 * math.sin(2 * math.pi * 1000 * n / RATE))
        frames += struct.pack("<hh", value, value)
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: write_test_tone.py OUTPUT.wav")
    main(sys.argv[1])
