// Small compressed files built byte by byte, for the analyser's reading of
// what their headers declare: MPEG audio frames and Ogg pages.

const be32 = (n) => {
  const b = Buffer.alloc(4);
  b.writeUInt32BE(n >>> 0);
  return b;
};

// Layer III frames of two kinds: MPEG-1 at 128 kbit/s, 44.1 kHz, and MPEG-2.5
// at 8 kbit/s, 8 kHz (the lowest rate there is, 1000 bytes a second), both
// stereo, with the byte where a Xing header starts after the side information.
export const MPEG1_128K = { header: [0xff, 0xfb, 0x90, 0x04], frameBytes: 417, xingAt: 36 };
export const MPEG25_8K = { header: [0xff, 0xe3, 0x18, 0x04], frameBytes: 72, xingAt: 21 };

// `frames` frames whose side information and data are all zero, which decode
// to silence; the first holds a Xing header that counts `claimed` frames. The
// file is padded with zeros to `size` bytes.
export function mpegFile(kind, { frames = 1, claimed, size = 0 }) {
  const frame = () => {
    const f = Buffer.alloc(kind.frameBytes);
    Buffer.from(kind.header).copy(f);
    return f;
  };
  const all = Array.from({ length: frames }, frame);
  Buffer.concat([Buffer.from("Xing"), be32(1), be32(claimed)]).copy(all[0], kind.xingAt);
  const bytes = Buffer.concat(all);
  return bytes.length >= size ? bytes : Buffer.concat([bytes, Buffer.alloc(size - bytes.length)]);
}

const OGG_CRC = Array.from({ length: 256 }, (_, i) => {
  let r = i << 24;
  for (let b = 0; b < 8; b++) r = r & 0x80000000 ? (r << 1) ^ 0x04c11db7 : r << 1;
  return r >>> 0;
});

// One Ogg page holding whole packets, with its lacing and checksum.
// Flags: 2 starts a stream, 4 ends it.
export function oggPage({ granule, packets, serial = 0x4861, sequence = 0, flags = 0 }) {
  const lacing = packets.flatMap((p) => [...Array(Math.floor(p.length / 255)).fill(255), p.length % 255]);
  const head = Buffer.alloc(27);
  head.write("OggS", 0);
  head[5] = flags;
  head.writeBigUInt64LE(BigInt.asUintN(64, BigInt(granule)), 6);
  head.writeUInt32LE(serial, 14);
  head.writeUInt32LE(sequence, 18);
  head[26] = lacing.length;
  const page = Buffer.concat([head, Buffer.from(lacing), ...packets]);
  let crc = 0;
  for (const byte of page) crc = ((crc << 8) ^ OGG_CRC[(crc >>> 24) ^ byte]) >>> 0;
  page.writeUInt32LE(crc, 22);
  return page;
}

export function vorbisIdentification(channels, rate) {
  const id = Buffer.alloc(30);
  id.write("\x01vorbis", 0, "latin1");
  id[11] = channels;
  id.writeUInt32LE(rate, 12);
  return id;
}

// Ogg Opus, stereo, a second of 20 ms packets to a page. Each packet carries
// one empty frame (which a decoder fills in as lost) and `padding` bytes,
// which decoders skip: RFC 6716's frame-count code 3 with its padding flag.
export function opusFile({ seconds, padding = () => Buffer.alloc(0) }) {
  const preSkip = 312;
  const head = Buffer.alloc(19);
  head.write("OpusHead", 0);
  head[8] = 1;
  head[9] = 2;
  head.writeUInt16LE(preSkip, 10);
  head.writeUInt32LE(48000, 12);
  const vendor = Buffer.from("halvorine tests");
  const tags = Buffer.concat([Buffer.from("OpusTags"), Buffer.alloc(4), vendor, Buffer.alloc(4)]);
  tags.writeUInt32LE(vendor.length, 8);
  const pages = [oggPage({ granule: 0, packets: [head], flags: 2 }), oggPage({ granule: 0, packets: [tags], sequence: 1 })];
  for (let s = 0; s < seconds; s++) {
    const packets = Array.from({ length: 50 }, (_, k) => {
      const pad = padding(s * 50 + k);
      // CELT, full band, 20 ms, stereo, code 3; one frame, padded
      return Buffer.concat([Buffer.from([0xff, 0x41, pad.length]), pad]);
    });
    const last = s === seconds - 1;
    pages.push(oggPage({ granule: preSkip + (s + 1) * 48000, packets, sequence: 2 + s, flags: last ? 4 : 0 }));
  }
  return Buffer.concat(pages);
}
