#!/usr/bin/env python3
"""Writes a signature set shaped like a real database, in ClamAV's text formats, and the files
that it must find. The same seed gives the same set, byte for byte.

    signature_set.py OUT_DIR [--seed N] [--bodies N] [--md5 N] [--sha256 N] [--found N]
                     [--hash-found N]

OUT_DIR receives:
  gen.ndb, gen.hdb, gen.hsb   body signatures ("name:target:offset:hex"), MD5 and SHA-256 hash
                              signatures ("digest:size:name")
  found/                      one file per planted signature instance and per planted hash
  found.txt                   "file<TAB>signature name" for every file of found/

Body signatures mix the anchors of a real database (any offset, absolute with and without a
shift, EOF-relative, entry point relative on PE files) and its wildcards ("??", nibbles,
alternatives, "{n-m}" and its open forms, "*"), 8 to 200 byte positions of random content so
that anchors spread over all byte values. Hash sizes follow a log-normal spread like real files.
"""
import argparse
import hashlib
import math
import os
import random
import struct

PE_HEADERS = 0x200        # file offset of the one section of a planted PE file
PE_SECTION_RVA = 0x1000


def literal(rng, length):
    return rng.randbytes(length)


class Body:
    """One body signature: its parts (lists of tokens) and the gaps between them."""

    def __init__(self, rng, index):
        self.name = 'Zyn.Gen.Body.%06d' % index
        kind = rng.random()
        self.offset_kind = ('any' if kind < 0.45 else 'absolute' if kind < 0.60 else
                            'eof' if kind < 0.75 else 'ep')
        self.target = 1 if self.offset_kind == 'ep' or rng.random() < 0.3 else 0
        positions = int(math.exp(rng.uniform(math.log(8), math.log(200))))
        part_count = 1 if positions < 16 or rng.random() < 0.6 else (2 if rng.random() < 0.7 else 3)
        sizes = self.split(rng, positions, part_count)
        self.parts = [self.make_part(rng, size) for size in sizes]
        self.gaps = [self.make_gap(rng) for _ in range(part_count - 1)]
        self.fixed = positions
        self.offset = 0
        self.shift = 0
        span = self.fixed + sum(low + self.planted_extra(low, high) for low, high in self.gaps)
        self.span = span  # the longest instance the planting makes
        if self.offset_kind == 'absolute':
            self.offset = rng.randint(PE_HEADERS if self.target else 0, 4096)
            self.shift = rng.choice((0, 0, rng.randint(1, 64)))
        elif self.offset_kind == 'eof':
            self.offset = span + rng.randint(0, 512)
        elif self.offset_kind == 'ep':
            self.offset = -rng.randint(1, 64) if rng.random() < 0.2 else rng.randint(0, 256)

    @staticmethod
    def split(rng, positions, count):
        if count == 1:
            return [positions]
        cuts = sorted(rng.sample(range(4, positions - 3), count - 1)) if positions >= 8 * count else None
        if not cuts or any(b - a < 4 for a, b in zip([0] + cuts, cuts + [positions])):
            return [positions]
        return [b - a for a, b in zip([0] + cuts, cuts + [positions])]

    @staticmethod
    def make_part(rng, size):
        """Tokens: ('lit', bytes), ('any', n), ('nib', high, value), ('alt', [bytes]). A part
        starts and ends with literal bytes; most hold a literal run of four or more."""
        short_anchor = size < 4 or rng.random() < 0.02
        longest = min(size, rng.randint(2, 3)) if short_anchor else min(size, rng.randint(4, 24))
        tokens = [('lit', literal(rng, longest))]
        left = size - longest
        while left > 0:
            if left == 1:  # no room for a wildcard and a byte after it
                tokens[-1] = ('lit', tokens[-1][1] + literal(rng, 1))
                break
            kind = rng.random()
            if kind < 0.5:
                n = min(rng.randint(1, 3), left - 1)
                tokens.append(('any', n))
                left -= n
            elif kind < 0.75:
                tokens.append(('nib', rng.random() < 0.5, rng.randrange(16)))
                left -= 1
            else:
                tokens.append(('alt', rng.sample(range(256), rng.randint(2, 4))))
                left -= 1
            n = rng.randint(1, min(left, longest if short_anchor else 16))
            tokens.append(('lit', literal(rng, n)))
            left -= n
        if rng.random() < 0.5:
            tokens.reverse()  # the anchor run at the end of the part
        return tokens

    @staticmethod
    def make_gap(rng):
        kind = rng.random()
        low = rng.randint(0, 8)
        if kind < 0.55:
            return (low, low + rng.randint(1, 64))
        if kind < 0.65:
            return (low, low)
        if kind < 0.75:
            return (0, rng.randint(1, 32))
        if kind < 0.85:
            return (low, None)
        return (0, None)

    @staticmethod
    def planted_extra(low, high):
        return min(32, (high - low) if high is not None else 32)

    @staticmethod
    def gap_text(low, high):
        if high is None:
            return '*' if low == 0 else '{%d-}' % low
        if low == high:
            return '{%d}' % low
        return '{-%d}' % high if low == 0 else '{%d-%d}' % (low, high)

    @staticmethod
    def part_text(tokens):
        out = []
        for token in tokens:
            if token[0] == 'lit':
                out.append(token[1].hex())
            elif token[0] == 'any':
                out.append('??' * token[1])
            elif token[0] == 'nib':
                out.append(('%x?' if token[1] else '?%x') % token[2])
            else:
                out.append('(' + '|'.join('%02x' % b for b in token[1]) + ')')
        return ''.join(out)

    def offset_text(self):
        if self.offset_kind == 'any':
            return '*'
        if self.offset_kind == 'absolute':
            text = str(self.offset)
        elif self.offset_kind == 'eof':
            text = 'EOF-%d' % self.offset
        else:
            text = ('EP+%d' % self.offset) if self.offset >= 0 else ('EP-%d' % -self.offset)
        return text + (',%d' % self.shift if self.shift else '')

    def line(self):
        text = self.part_text(self.parts[0])
        for gap, part in zip(self.gaps, self.parts[1:]):
            text += self.gap_text(*gap) + self.part_text(part)
        return '%s:%d:%s:%s' % (self.name, self.target, self.offset_text(), text)

    def instance(self, rng):
        """Bytes that the signature matches."""
        out = bytearray()
        for i, part in enumerate(self.parts):
            if i:
                low, high = self.gaps[i - 1]
                out += rng.randbytes(low + rng.randint(0, self.planted_extra(low, high)))
            for token in part:
                if token[0] == 'lit':
                    out += token[1]
                elif token[0] == 'any':
                    out += rng.randbytes(token[1])
                elif token[0] == 'nib':
                    other = rng.randrange(16)
                    out.append(token[2] << 4 | other if token[1] else other << 4 | token[2])
                else:
                    out.append(rng.choice(token[1]))
        return bytes(out)


def pe_file(rng, size, entry_offset):
    """A small valid PE32 image of `size` bytes whose entry point lies at file offset
    entry_offset inside its one section."""
    raw = size - PE_HEADERS
    data = bytearray(rng.randbytes(size))
    dos = bytearray(64)
    dos[0:2] = b'MZ'
    struct.pack_into('<I', dos, 0x3C, 0x80)
    data[0:64] = dos
    data[64:0x80] = bytes(0x80 - 64)
    file_header = struct.pack('<4sHHIIIHH', b'PE\0\0', 0x14C, 1, 0, 0, 0, 0xE0, 0x102)
    image = PE_SECTION_RVA + ((raw + 0xFFF) & ~0xFFF)
    optional = struct.pack('<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII', 0x10B, 1, 0, raw, 0, 0,
                           PE_SECTION_RVA + entry_offset - PE_HEADERS, PE_SECTION_RVA, PE_SECTION_RVA,
                           0x400000, 0x1000, 0x200, 4, 0, 0, 0, 4, 0, 0, image, PE_HEADERS, 0, 2, 0,
                           0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    optional += bytes(16 * 8)
    section = struct.pack('<8sIIIIIIHHI', b'.text', raw, PE_SECTION_RVA, raw, PE_HEADERS, 0, 0, 0, 0,
                          0x60000020)
    headers = file_header + optional + section
    data[0x80:0x80 + len(headers)] = headers
    data[0x80 + len(headers):PE_HEADERS] = bytes(PE_HEADERS - 0x80 - len(headers))
    return data


def planted_body_file(rng, body):
    """A file holding one instance of the body signature where its offset rule wants it; a PE
    file (its section a whole number of 512-byte blocks) when the signature wants one."""
    instance = body.instance(rng)
    room = len(instance)
    entry = PE_HEADERS
    if body.offset_kind == 'absolute':
        start = body.offset + rng.randint(0, body.shift)
    elif body.offset_kind == 'ep':
        entry = PE_HEADERS + rng.randint(64, 1024)
        start = entry + body.offset
    else:
        start = PE_HEADERS + rng.randint(0, 4096)
    size = max(start + room, entry + 1) + rng.randint(0, 4096)
    if body.offset_kind == 'eof':
        size = max(size, PE_HEADERS + body.offset)
    size = PE_HEADERS + max(0x200, (size - PE_HEADERS + 0x1FF) & ~0x1FF)
    if body.offset_kind == 'eof':
        start = size - body.offset
    data = pe_file(rng, size, entry) if body.target else bytearray(rng.randbytes(size))
    data[start:start + room] = instance
    return bytes(data)


def hash_size(rng):
    """File sizes spread like real files: log-normal around 30 KB, 64 bytes to 20 MB."""
    return max(64, min(20 << 20, int(rng.lognormvariate(math.log(30000), 1.8))))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('out')
    parser.add_argument('--seed', type=int, default=1)
    parser.add_argument('--bodies', type=int, default=1000)
    parser.add_argument('--md5', type=int, default=1000)
    parser.add_argument('--sha256', type=int, default=100)
    parser.add_argument('--found', type=int, default=100, help='planted body signature files')
    parser.add_argument('--hash-found', type=int, default=10, help='planted files of each hash kind')
    args = parser.parse_args()

    rng = random.Random(args.seed)
    found_dir = os.path.join(args.out, 'found')
    os.makedirs(found_dir, exist_ok=True)
    manifest = []

    bodies = [Body(rng, i) for i in range(args.bodies)]
    with open(os.path.join(args.out, 'gen.ndb'), 'w', newline='\n') as out:
        out.write(''.join(body.line() + '\n' for body in bodies))
    step = max(1, args.bodies // args.found) if args.found else 0
    for n, body in enumerate(bodies[::step][:args.found] if step else []):
        name = 'body%05d.bin' % n
        with open(os.path.join(found_dir, name), 'wb') as out:
            out.write(planted_body_file(rng, body))
        manifest.append((name, body.name))

    for kind, count, digest in (('md5', args.md5, hashlib.md5), ('sha256', args.sha256, hashlib.sha256)):
        planted = {}
        for n, index in enumerate(rng.sample(range(count), min(args.hash_found, count))):
            size = rng.randint(64, 65536)
            data = rng.randbytes(size)
            name = '%s%03d.bin' % (kind, n)
            with open(os.path.join(found_dir, name), 'wb') as out:
                out.write(data)
            planted[index] = (digest(data).hexdigest(), size, name)
        width = digest().digest_size
        lines = []
        for i in range(count):
            signature = 'Zyn.Gen.%s.%07d' % (kind.capitalize(), i)
            if i in planted:
                value, size, name = planted[i]
                manifest.append((name, signature))
            else:
                value, size = rng.randbytes(width).hex(), hash_size(rng)
            lines.append('%s:%d:%s\n' % (value, size, signature))
        with open(os.path.join(args.out, 'gen.hdb' if kind == 'md5' else 'gen.hsb'), 'w', newline='\n') as out:
            out.write(''.join(lines))

    with open(os.path.join(args.out, 'found.txt'), 'w', newline='\n') as out:
        out.write(''.join('%s\t%s\n' % entry for entry in manifest))


if __name__ == '__main__':
    main()
