#!/usr/bin/env python3
"""Signer details and the maker-signature test on files signed with osslsigncode.

The Windows test first writes an executable with a valid maker signature resource and the
public key record it was signed with; this script makes a test CA and signing certificates
(the maker's name, another publisher, an expired one), signs copies of that executable (one
counter-signed by a timestamp server on 127.0.0.1 that this script runs), damages one signed
copy, and runs the Windows test on the results.

    signer_test.py zb_signer_test.exe
"""
import base64
import datetime
import http.server
import os
import subprocess
import sys
import tempfile
import threading

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

from wine_session import wine_command

MAKER = 'Orvane Software (beijing) Co. Ltd'
OTHER = 'Other Publisher Ltd'
CA = 'Zyn Test CA'


def utc(*args):
    return datetime.datetime(*args, tzinfo=datetime.timezone.utc)


def name(common):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, common)])


def certificate(subject, issuer, issuer_key, key, not_before, not_after, ca=False,
                usage=ExtendedKeyUsageOID.CODE_SIGNING):
    builder = (x509.CertificateBuilder().subject_name(name(subject)).issuer_name(name(issuer))
               .public_key(key.public_key()).serial_number(x509.random_serial_number())
               .not_valid_before(not_before).not_valid_after(not_after)
               .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True))
    if not ca:
        builder = builder.add_extension(x509.ExtendedKeyUsage([usage]), critical=False)
    return builder.sign(issuer_key, hashes.SHA256())


def pem(obj):
    if isinstance(obj, x509.Certificate):
        return obj.public_bytes(serialization.Encoding.PEM)
    return obj.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.TraditionalOpenSSL,
                             serialization.NoEncryption())


def der_children(data):
    """The (tag, value) pairs of a DER encoding's consecutive elements."""
    items, i = [], 0
    while i < len(data):
        tag, length = data[i], data[i + 1]
        i += 2
        if length & 0x80:
            count = length & 0x7F
            length = int.from_bytes(data[i:i + count], 'big')
            i += count
        items.append((tag, data[i:i + length]))
        i += length
    return items


class TimestampServer(http.server.BaseHTTPRequestHandler):
    """An Authenticode (legacy) timestamp server: the request's content, the signature's
    encrypted digest, comes back signed by the server's certificate with a signing time."""
    chain = key = None

    def do_POST(self):
        request = base64.b64decode(self.rfile.read(int(self.headers['Content-Length'])))
        (_, body), = der_children(request)
        content_info = der_children(body)[-1][1]  # { data, [0] { OCTET STRING } }
        (_, explicit), = der_children(content_info)[1:]
        (_, digest), = der_children(explicit)
        signed = subprocess.run(['openssl', 'smime', '-sign', '-binary', '-nodetach', '-nosmimecap', '-md', 'sha256',
                                 '-outform', 'DER', '-signer', self.chain, '-inkey', self.key],
                                input=digest, capture_output=True, check=True).stdout
        reply = base64.b64encode(signed)
        self.send_response(200)
        self.send_header('Content-Type', 'application/octet-stream')
        self.send_header('Content-Length', str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


def start_timestamp_server(folder, ca, ca_key):
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    cert = certificate('Zyn Test TSA', CA, ca_key, key, utc(2020, 1, 1), utc(2040, 1, 1),
                       usage=ExtendedKeyUsageOID.TIME_STAMPING)
    TimestampServer.chain = os.path.join(folder, 'tsa.pem')
    TimestampServer.key = os.path.join(folder, 'tsa.key')
    with open(TimestampServer.chain, 'wb') as f:
        f.write(pem(cert) + pem(ca))
    with open(TimestampServer.key, 'wb') as f:
        f.write(pem(key))
    server = http.server.HTTPServer(('127.0.0.1', 0), TimestampServer)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def run_windows(exe, phase, folder):
    env = {'ZYN_SIGNED_DIR': folder, 'ZYN_SIGNED_PHASE': phase,
           'ZYN_MAKER_KEY_FILE': os.path.join(folder, 'key.bin') if phase == 'check' else ''}
    filt = 'SignerFixtures.*' if phase == 'write' else 'Signed*'
    result = subprocess.run(wine_command([exe, f'--gtest_filter={filt}'], env=env), capture_output=True,
                            text=True, errors='replace', timeout=240)
    print(result.stdout[-6000:], result.stderr[-3000:])
    if result.returncode != 0:
        sys.exit(f'{phase}: exit {result.returncode}')


def main():
    exe = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix='zbsigned') as folder:
        run_windows(exe, 'write', folder)
        ca_key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
        ca = certificate(CA, CA, ca_key, ca_key, utc(2020, 1, 1), utc(2045, 1, 1), ca=True)
        server = start_timestamp_server(folder, ca, ca_key)
        timestamp = ['-t', f'http://127.0.0.1:{server.server_port}/']
        signers = {
            'maker_signed.exe': (MAKER, utc(2020, 1, 1), utc(2040, 1, 1), []),
            'other_signed.exe': (OTHER, utc(2020, 1, 1), utc(2040, 1, 1), []),
            'expired_signed.exe': (MAKER, utc(2019, 1, 1), utc(2021, 1, 1), []),
            'timestamped.exe': (MAKER, utc(2020, 1, 1), utc(2040, 1, 1), timestamp),
        }
        for out, (subject, start, end, extra) in signers.items():
            key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
            leaf = certificate(subject, CA, ca_key, key, start, end)
            chain = os.path.join(folder, out + '.pem')
            key_file = os.path.join(folder, out + '.key')
            with open(chain, 'wb') as f:
                f.write(pem(leaf) + pem(ca))
            with open(key_file, 'wb') as f:
                f.write(pem(key))
            subprocess.run(['osslsigncode', 'sign', '-certs', chain, '-key', key_file, '-n', 'Zyn Antivirus',
                            '-i', 'http://www.example.com/zyn', '-h', 'sha256', *extra,
                            '-in', os.path.join(folder, 'maker.exe'), '-out', os.path.join(folder, out)],
                           check=True, capture_output=True)
        # A signed copy changed after signing: the last byte of the image before the certificate
        # table lies in a resource the maker signature does not cover.
        with open(os.path.join(folder, 'maker_signed.exe'), 'rb') as f:
            data = bytearray(f.read())
        with open(os.path.join(folder, 'end.txt')) as f:
            end_of_image = int(f.read())
        data[end_of_image - 1] ^= 0xFF
        with open(os.path.join(folder, 'tampered.exe'), 'wb') as f:
            f.write(data)
        server.shutdown()
        run_windows(exe, 'check', folder)
    return 0


if __name__ == '__main__':
    sys.exit(main())
