#!/usr/bin/env python3
"""Generates the driver cipher's known-answer vectors (cipher_vectors.inc).

Run once; the output is committed. Blowfish answers come from OpenSSL's
libcrypto (BF_set_key / BF_ecb_encrypt / BF_cbc_encrypt through ctypes) and
one CBC answer is cross-checked with `openssl enc`; MD5 comes from hashlib;
RSA and the random generator from Python integers. The RSA test key is
test_server_key.pem beside this script (generated with `openssl genrsa 1024`).
"""
import ctypes
import hashlib
import pathlib
import random
import re
import subprocess

HERE = pathlib.Path(__file__).resolve().parent
crypto = ctypes.CDLL('libcrypto.so.3')
BF_KEY_SIZE = 4 * (18 + 1024)


def bf_key(key):
    schedule = ctypes.create_string_buffer(BF_KEY_SIZE)
    crypto.BF_set_key(schedule, len(key), key)
    return schedule


def bf_ecb(key, block):
    out = ctypes.create_string_buffer(8)
    crypto.BF_ecb_encrypt(block, out, bf_key(key), 1)
    return out.raw


def bf_cbc(key, iv, data):
    out = ctypes.create_string_buffer(len(data))
    ivec = ctypes.create_string_buffer(iv, 8)
    crypto.BF_cbc_encrypt(data, out, len(data), bf_key(key), ivec, 1)
    return out.raw


def hexs(data):
    return '"' + data.hex() + '"'


# ---- MD5 (RFC 1321 test suite) ----
MD5_SUITE = [b'', b'a', b'abc', b'message digest', b'abcdefghijklmnopqrstuvwxyz',
             b'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789',
             b'1234567890' * 8]

# ---- Blowfish: the published ECB set and the variable-key-length set ----
ECB_SET = '''
0000000000000000 0000000000000000 4ef997456198dd78
ffffffffffffffff ffffffffffffffff 51866fd5b85ecb8a
3000000000000000 1000000000000001 7d856f9a613063f2
1111111111111111 1111111111111111 2466dd878b963c9d
0123456789abcdef 1111111111111111 61f9c3802281b096
1111111111111111 0123456789abcdef 7d0cc630afda1ec7
fedcba9876543210 0123456789abcdef 0aceab0fc6a0a28d
7ca110454a1a6e57 01a1d6d039776742 59c68245eb05282b
0131d9619dc1376e 5cd54ca83def57da b1b8cc0b250f09a0
07a1133e4a0b2686 0248d43806f67172 1730e5778bea1da4
3849674c2602319e 51454b582ddf440a a25e7856cf2651eb
04b915ba43feb5b6 42fd443059577fa2 353882b109ce8f1a
0113b970fd34f2ce 059b5e0851cf143a 48f4d0884c379918
0170f175468fb5e6 0756d8e0774761d2 432193b78951fc98
43297fad38e373fe 762514b829bf486a 13f04154d69d1ae5
07a7137045da2a16 3bdd119049372802 2eedda93ffd39c79
04689104c2fd3b2f 26955f6835af609a d887e0393c2da6e3
37d06bb516cb7546 164d5e404f275232 5f99d04f5b163969
1f08260d1ac2465e 6b056e18759f5cca 4a057a3b24d3977b
584023641aba6176 004bd6ef09176062 452031c1e4fada8e
025816164629b007 480d39006ee762f2 7555ae39f59b87bd
49793ebc79b3258f 437540c8698f3cfa 53c55f9cb49fc019
4fb05e1515ab73a7 072d43a077075292 7a8e7bfa937e89a3
49e95d6d4ca229bf 02fe55778117f12a cf9c5d7a4986adb5
018310dc409b26d6 1d9d5c5018f728c2 d1abb290658bc778
1c587f1c13924fef 305532286d6f295a 55cb3774d13ef201
0101010101010101 0123456789abcdef fa34ec4847b268b2
1f1f1f1f0e0e0e0e 0123456789abcdef a790795108ea3cae
e0fee0fef1fef1fe 0123456789abcdef c39e072d9fac631d
0000000000000000 ffffffffffffffff 014933e0cdaff6e4
ffffffffffffffff 0000000000000000 f21e9a77b71c49bc
0123456789abcdef 0000000000000000 245946885754369a
fedcba9876543210 ffffffffffffffff 6b5c5a9c5d9e0a5a
'''
VARIABLE_KEY = bytes.fromhex('f0e1d2c3b4a5968778695a4b3c2d1e0f0011223344556677')
VARIABLE_KEY_PLAIN = bytes.fromhex('fedcba9876543210')

# The message IV a0d4e6b2c8f1d5e7 is held as two little-endian words XORed into
# the big-endian halves, so in block byte order it reads b2e6d4a0 e7d5f1c8.
IV_BLOCK_ORDER = bytes.fromhex('b2e6d4a0e7d5f1c8')


def message_encrypt(key, msg_type, payload):
    total = 4 + len(payload)
    padded_payload = payload + b'\0' * ((-len(payload)) % 8)
    iv = IV_BLOCK_ORDER if len(padded_payload) > 8 else b'\0' * 8
    header = msg_type.to_bytes(2, 'little') + total.to_bytes(2, 'little')
    return header, header + bf_cbc(key, iv, padded_payload)


def openssl_cbc(key16, iv, data):
    return subprocess.run(
        ['openssl', 'enc', '-bf-cbc', '-nopad', '-K', key16.hex(), '-iv', iv.hex(),
         '-provider', 'legacy', '-provider', 'default'],
        input=data, capture_output=True, check=True).stdout


# ---- RSA ----
def read_test_key():
    text = subprocess.run(['openssl', 'rsa', '-in', str(HERE / 'test_server_key.pem'),
                           '-noout', '-text'], capture_output=True, text=True,
                          check=True).stdout
    fields = {}
    for name in ('modulus', 'privateExponent'):
        block = re.search(name + r':\s*\n((?:\s+[0-9a-f:]+\n)+)', text).group(1)
        fields[name] = int(re.sub(r'[\s:]', '', block), 16)
    return fields['modulus'], fields['privateExponent']


def b(n, length):
    return n.to_bytes(length, 'big')


# ---- random generator model ----
def seed_stream(count):
    return bytes((i * 73 + 41) & 0xff for i in range(count))


class Generator:
    def __init__(self, seed):
        self.state = 0
        for byte in seed[:256]:
            self.state = (self.state + int.from_bytes(hashlib.md5(bytes([byte])).digest(),
                                                      'big')) % (1 << 128)
        self.block = b''

    def draw(self, count):
        out = b''
        while count > len(self.block):
            out += self.block
            count -= len(self.block)
            self.block = hashlib.md5(b(self.state, 16)).digest()
            self.state = (self.state + 1) % (1 << 128)
        out += self.block[:count]
        self.block = self.block[count:]
        return out


def pkcs1_encrypt(n, data, generator):
    padding = b''
    while len(padding) < 128 - len(data) - 3:
        byte = generator.draw(1)
        if byte != b'\0':
            padding += byte
    block = b'\0\x02' + padding + b'\0' + data
    return b(pow(int.from_bytes(block, 'big'), 65537, n), 128)


def handshake_expected(n, msg_type, message):
    """The output of the handshake for `message` and the installed key."""
    generator = Generator(seed_stream(256))
    message = bytearray(message)
    total = int.from_bytes(message[2:4], 'little')
    if msg_type == 16:
        material = bytes(message[4:102])
        text1 = material[:33].split(b'\0')[0][:33]
        text2 = material[33:].split(b'\0')[0][:65]
        key = text1 + text2
        message[102:230] = pkcs1_encrypt(n, material, generator)
        message[4:4 + len(text1)] = b'\0' * len(text1)
        message[37:37 + len(text2)] = b'\0' * len(text2)
    elif msg_type == 25:
        material = bytes(message[57:157])
        key = material
        message[57:157] = b'\0' * 100
        message[825:953] = pkcs1_encrypt(n, material, generator)
    else:
        material = bytes(message[4:12])
        key = (material[3::-1] + material[7:3:-1]).hex().encode()
        message[12:140] = pkcs1_encrypt(n, material, generator)
        message[4:12] = b'\0' * 8
    return bytes(message[:total]), key


def main():
    rng = random.Random(20240607)
    out = ['// Generated by make_vectors.py: do not edit.', '']

    out.append('const Md5Vector kMd5Vectors[] = {')
    for text in MD5_SUITE:
        out.append('    {%s, "%s"},' % (hexs(text), hashlib.md5(text).hexdigest()))
    out += ['};', '']

    out.append('const BlowfishVector kBlowfishEcbVectors[] = {')
    for row in ECB_SET.strip().splitlines():
        key, plain, published = (bytes.fromhex(x) for x in row.split())
        answer = bf_ecb(key, plain)
        assert answer == published, row
        out.append('    {%s, %s, %s},' % (hexs(key), hexs(plain), hexs(answer)))
    for length in range(1, 25):
        key = VARIABLE_KEY[:length]
        out.append('    {%s, %s, %s},' % (hexs(key), hexs(VARIABLE_KEY_PLAIN),
                                         hexs(bf_ecb(key, VARIABLE_KEY_PLAIN))))
    long_key = bytes(rng.randrange(256) for _ in range(100))
    out.append('    {%s, %s, %s},' % (hexs(long_key[:72]), hexs(VARIABLE_KEY_PLAIN),
                                     hexs(bf_ecb(long_key[:72], VARIABLE_KEY_PLAIN))))
    out += ['};', '']
    out.append('// Only its first 72 bytes take effect: same answer as the last ECB vector.')
    out.append('const char kBlowfishLongKey[] = %s;' % hexs(long_key))
    out.append('')

    out.append('const MessageVector kMessageVectors[] = {')
    keys = [bytes(range(1, 17)), b'0123456789abcdef', bytes(rng.randrange(256) for _ in range(56))]
    checked_with_openssl = False
    for key in keys:
        for total in (4, 5, 12, 13, 20, 21, 36, 100, 1029):
            payload = bytes(rng.randrange(256) for _ in range(total - 4))
            msg_type = rng.choice([1, 7, 300, 0xffff])
            header, expected = message_encrypt(key, msg_type, payload)
            if len(key) == 16 and total == 100 and not checked_with_openssl:
                padded = payload + b'\0' * ((-len(payload)) % 8)
                assert openssl_cbc(key, IV_BLOCK_ORDER, padded) == expected[4:]
                checked_with_openssl = True
            out.append('    {%s, %s, %s},' % (hexs(key), hexs(header + payload), hexs(expected)))
    assert checked_with_openssl
    out += ['};', '']

    n, d = read_test_key()
    out.append('const char kTestModulus[] = %s;' % hexs(b(n, 128)))
    out.append('// Private exponent of the test key: test data only.')
    out.append('const char kTestPrivateExponent[] = %s;' % hexs(b(d, 128)))
    out.append('')

    out.append('// modulus, exponent, input, output')
    out.append('const RsaBlockVector kRsaBlockVectors[] = {')
    cases = [(n, 65537, m) for m in (0, 1, 2, n - 1, n - 2)]
    cases += [(n, 65537, rng.randrange(n)) for _ in range(6)]
    moduli = [
        (1 << 1024) - 1,                                   # top digit all ones
        (1 << 1023) + 1,                                   # top digit 0x80000000
        (0xffffffff << 992) | rng.getrandbits(992) | 1,
        rng.getrandbits(1024) | (1 << 1023) | 1,
        rng.getrandbits(1000) | (1 << 999) | 1,           # shorter modulus
        rng.getrandbits(512) | (1 << 511) | 1,
        rng.getrandbits(70) | (1 << 69) | 1,
    ]
    for modulus in moduli:
        for exponent in (3, 17, 65537, rng.getrandbits(1024) | 1, (1 << 64) - 1):
            cases.append((modulus, exponent, rng.randrange(modulus)))
    for modulus, exponent, m in cases:
        bits = modulus.bit_length()
        length = (bits + 7) // 8
        out.append('    {%d, %s, %s, %s, %s},' % (
            bits, hexs(b(modulus, 128)), hexs(b(exponent, 128)), hexs(b(m, length)),
            hexs(b(pow(m, exponent, modulus), length))))
    out += ['};', '']

    out.append('// dividend, divisor, quotient, remainder (big-endian)')
    out.append('const DivisionVector kDivisionVectors[] = {')
    divisions = []
    for digits in (1, 2, 5, 17, 32, 33):
        for _ in range(3):
            d_ = rng.getrandbits(32 * digits) | (1 << (32 * digits - rng.randrange(1, 32)))
            c_ = rng.getrandbits(64 * digits)
            divisions.append((c_, d_))
    # Divisors whose normalised top digit makes the estimate fall short, so
    # the correction step has to add several times.
    for digits in (2, 8, 33):
        d_ = (1 << (32 * digits - 1)) | 1
        divisions.append(((d_ * ((1 << (32 * digits)) - 1)) + d_ - 1, d_))
        d_ = (1 << (32 * digits - 1)) + (1 << (32 * digits - 17)) - 1
        divisions.append((d_ * ((1 << (32 * digits)) - 3) + d_ - 2, d_))
        d_ = (1 << (32 * digits)) - 1
        divisions.append((d_ * d_ - 1, d_))
        d_ = (0x80000000 << (32 * (digits - 1))) | rng.getrandbits(32 * (digits - 1))
        divisions.append(((d_ << (32 * digits)) - 1, d_))
        divisions.append((rng.getrandbits(32 * (digits - 1)), d_))   # dividend below divisor
    for c_, d_ in divisions:
        q, r = divmod(c_, d_)
        out.append('    {%s, %s, %s, %s},' % (hexs(b(c_, 264)), hexs(b(d_, 132)),
                                             hexs(b(q, 264)), hexs(b(r, 132))))
    out += ['};', '']

    out.append('// Draw lengths and the bytes they give from a fresh generator.')
    generator = Generator(seed_stream(256))
    out.append('const char kGeneratorSeedAfter256[] = %s;' % hexs(b(generator.state, 16)))
    draws = [1] * 17 + [5, 16, 33, 1, 100, 15]
    out.append('const uint32_t kGeneratorDraws[] = {%s};' % ', '.join(map(str, draws)))
    out.append('const char kGeneratorOutput[] = %s;' %
               hexs(b''.join(generator.draw(count) for count in draws)))
    out.append('')

    out.append('// type, message (to the end of its ciphertext field), expected output, key')
    out.append('const HandshakeVector kHandshakeVectors[] = {')
    def message_for(msg_type, total, size, fill):
        body = bytearray(rng.randrange(256) for _ in range(size))
        body[0:2] = msg_type.to_bytes(2, 'little')
        body[2:4] = total.to_bytes(2, 'little')
        fill(body)
        return bytes(body)
    def texts(first, second):
        def fill(body):
            body[4:37] = (first + b'\0' * 33)[:33]
            body[37:102] = (second + b'\0' * 65)[:65]
            body[4 + len(first) + 1:37] = bytes(rng.randrange(256) for _ in range(32 - len(first)))
        return fill
    handshakes = [
        (16, message_for(16, 230, 230, texts(b'ab', b'cd'))),
        (16, message_for(16, 240, 240, texts(b'x' * 33, b'y' * 65))),
        (16, message_for(16, 60, 230, texts(b'', b'session-password'))),
        (25, message_for(25, 953, 953, lambda body: None)),
        (25, message_for(25, 1000, 1000, lambda body: None)),
        (18, message_for(18, 140, 140, lambda body: None)),
        (1025, message_for(1025, 16, 140, lambda body: None)),
        (1538, message_for(1538, 150, 150, lambda body: None)),
    ]
    for msg_type, message in handshakes:
        expected, key = handshake_expected(n, msg_type, message)
        out.append('    {%d, %s, %s, %s},' % (msg_type, hexs(message), hexs(expected), hexs(key)))
    out += ['};', '']

    (HERE / 'cipher_vectors.inc').write_text('\n'.join(out))


if __name__ == '__main__':
    main()
