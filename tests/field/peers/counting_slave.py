"""Modbus TCP slave that counts the requests it gets, for the workstation's line-sharing tests.

Written on the standard library alone, apart from the workstation's code. Serves function 3 and 4
reads for the given unit ids (register i of unit a holds a * 1000 + i) on 127.0.0.1, answers every
request on its own (a late answer holds back no other), and notes the time of every request.
Prints "ready tcp=PORT" once it serves, then takes commands on standard input, one reply line each:

    now                  "now T" - the slave's clock, in ms
    slow UNIT MS         answer UNIT's requests MS milliseconds late (0: at once)
    times UNIT           "times T1 T2 ..." - when UNIT's requests came, in ms of the slave's clock
    count UNIT FROM TO   "count N" - UNIT's requests that came from FROM (inclusive) to TO (exclusive)

    counting_slave.py [--units 1,2,3]
"""

import argparse
import asyncio
import struct
import sys
import time

START = time.monotonic()


def now_ms():
    return (time.monotonic() - START) * 1000.0


class Slave:
    def __init__(self, units):
        self.units = set(units)
        self.late = {}
        self.times = {u: [] for u in units}

    def answer(self, unit, pdu):
        function = pdu[0]
        if unit not in self.units:
            return None
        if function not in (3, 4) or len(pdu) != 5:
            return bytes([function | 0x80, 1])
        start, count = struct.unpack(">HH", pdu[1:5])
        if count < 1 or count > 125:
            return bytes([function | 0x80, 3])
        values = [(unit * 1000 + start + i) & 0xFFFF for i in range(count)]
        return bytes([function, 2 * count]) + struct.pack(">%dH" % count, *values)

    def command(self, line):
        words = line.split()
        if not words:
            return "error"
        if words[0] == "now":
            return "now %.1f" % now_ms()
        if words[0] == "slow" and len(words) == 3:
            self.late[int(words[1])] = int(words[2]) / 1000.0
            return "ok"
        if words[0] == "times" and len(words) == 2:
            return "times " + " ".join("%.1f" % t for t in self.times.get(int(words[1]), []))
        if words[0] == "count" and len(words) == 4:
            unit, first, last = int(words[1]), float(words[2]), float(words[3])
            return "count %d" % sum(1 for t in self.times.get(unit, []) if first <= t < last)
        return "error"


async def serve_client(slave, reader, writer):
    loop = asyncio.get_running_loop()
    try:
        while True:
            header = await reader.readexactly(7)
            transaction, protocol, length, unit = struct.unpack(">HHHB", header)
            pdu = await reader.readexactly(length - 1)
            if unit in slave.times:
                slave.times[unit].append(now_ms())
            reply = slave.answer(unit, pdu)
            if reply is None:
                continue
            frame = struct.pack(">HHHB", transaction, protocol, len(reply) + 1, unit) + reply
            delay = slave.late.get(unit, 0)
            if delay > 0:
                loop.call_later(delay, lambda f=frame: writer.is_closing() or writer.write(f))
            else:
                writer.write(frame)
    except (asyncio.IncompleteReadError, ConnectionError):
        pass
    writer.close()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--units", default="1")
    args = parser.parse_args()
    slave = Slave([int(u) for u in args.units.split(",") if u])
    server = await asyncio.start_server(lambda r, w: serve_client(slave, r, w), "127.0.0.1", 0)
    loop = asyncio.get_running_loop()

    def on_stdin():
        line = sys.stdin.readline()
        if not line:
            loop.stop()
            return
        print(slave.command(line), flush=True)

    loop.add_reader(sys.stdin.fileno(), on_stdin)
    print("ready tcp=%d" % server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except (KeyboardInterrupt, RuntimeError):
        pass
