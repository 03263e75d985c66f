"""The description cache file for the cache tests: made, listed, or summed again after an edit.

  cache_file.py make PATH AREA COUNT   COUNT entries F00000.ARJ ... of directory AREA
  cache_file.py entries PATH           one line per entry: directory/name
  cache_file.py resum PATH             the checksum at the end made anew
"""
import sys

MASK = (1 << 64) - 1
HEAD = b'Lomarix description cache\n'


def checksum(data):
    h = (0x9E3779B97F4A7C15 ^ len(data)) & MASK
    whole = len(data) - len(data) % 8
    for i in range(0, whole, 8):
        h = ((h ^ int.from_bytes(data[i:i + 8], 'little')) * 0xFF51AFD7ED558CCD) & MASK
        h ^= h >> 29
    h = ((h ^ int.from_bytes(data[whole:], 'little')) * 0xC4CEB9FE1A85EC53) & MASK
    return h ^ (h >> 32)


def num(value, n):
    return value.to_bytes(n, 'little')


def text(b):
    return num(len(b), 4) + b


def sealed(body):
    return bytes(body) + num(checksum(body), 8)


def make(path, area, count):
    out = bytearray(HEAD + num(2, 4) + num(1, 4))
    out += text(area.encode()) + num(1, 4) + text(b'recipe') + num(count, 4)
    for i in range(count):
        out += text(f'F{i:05d}.ARJ'.encode()) + num(i, 8) * 5 + num(0, 4) + num(1, 4)
        out += text(b'file_id.diz') + num(1, 1) + text(b'x' * 1000)
    open(path, 'wb').write(sealed(out))


def entries(path):
    data = open(path, 'rb').read()[:-8]
    at = len(HEAD) + 4

    def take(n):
        nonlocal at
        at += n
        return data[at - n:at]

    def word(n):
        return int.from_bytes(take(n), 'little')

    for _ in range(word(4)):
        directory = take(word(4)).decode('latin-1')
        for _ in range(word(4)):
            take(word(4))
        for _ in range(word(4)):
            name = take(word(4)).decode('latin-1')
            take(40 + 4)
            for _ in range(word(4)):
                take(word(4))
                take(1)
                take(word(4))
            print(f'{directory}/{name}')


def resum(path):
    data = open(path, 'rb').read()
    open(path, 'wb').write(sealed(data[:-8]))


if __name__ == '__main__':
    command, path = sys.argv[1], sys.argv[2]
    if command == 'make':
        make(path, sys.argv[3], int(sys.argv[4]))
    elif command == 'entries':
        entries(path)
    else:
        resum(path)
