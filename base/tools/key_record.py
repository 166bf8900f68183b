#!/usr/bin/env python3
"""Turns an RSA public key (PEM) into the initializer of the library's 258-byte key record:
bit length, then modulus and public exponent as 128 big-endian bytes each.

    key_record.py KEY.pem OUT.inc
"""
import sys

from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.hazmat.primitives.serialization import load_pem_public_key


def main():
    src, out = sys.argv[1:3]
    with open(src, 'rb') as f:
        key = load_pem_public_key(f.read())
    if not isinstance(key, rsa.RSAPublicKey) or key.key_size > 1024:
        sys.exit(f'{src}: an RSA public key of at most 1024 bits is needed')
    numbers = key.public_numbers()

    def digits(value):
        return ', '.join(f'0x{b:02x}' for b in value.to_bytes(128, 'big'))

    text = (f'// Generated from {src}; do not edit.\n'
            f'{{{key.key_size},\n {{{digits(numbers.n)}}},\n {{{digits(numbers.e)}}}}}\n')
    with open(out, 'w') as f:
        f.write(text)


if __name__ == '__main__':
    main()
