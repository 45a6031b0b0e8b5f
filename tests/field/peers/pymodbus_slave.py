"""Modbus slave for the workstation's peer tests, built on pymodbus.

Serves input and holding registers for several unit addresses, over TCP on 127.0.0.1 or over RTU on a
serial device. Register i of unit a holds a * 1000 + i (input) and a * 1000 + 500 + i (holding), so
that a master's reads can be checked without any shared code. Prints "ready" once it serves.

    pymodbus_slave.py --tcp PORT [--units 1,2]
    pymodbus_slave.py --rtu DEVICE [--baud 19200] [--units 1,2]
"""

import argparse
import asyncio
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server.async_io import ModbusSerialServer, ModbusTcpServer
from pymodbus.transaction import ModbusRtuFramer, ModbusSocketFramer

REGISTERS = 128


def make_context(units):
    slaves = {}
    for unit in units:
        slaves[unit] = ModbusSlaveContext(
            ir=ModbusSequentialDataBlock(0, [unit * 1000 + i for i in range(REGISTERS)]),
            hr=ModbusSequentialDataBlock(0, [unit * 1000 + 500 + i for i in range(REGISTERS)]),
            zero_mode=True,
        )
    return ModbusServerContext(slaves=slaves, single=False)


async def announce_when(serving):
    await serving
    print("ready", flush=True)


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tcp", type=int)
    parser.add_argument("--rtu")
    parser.add_argument("--baud", type=int, default=19200)
    parser.add_argument("--units", default="1")
    args = parser.parse_args()
    units = [int(u) for u in args.units.split(",") if u]
    context = make_context(units)

    if args.tcp is not None:
        server = ModbusTcpServer(context, ModbusSocketFramer, None, ("127.0.0.1", args.tcp),
                                 allow_reuse_address=True)
        asyncio.get_running_loop().create_task(announce_when(server.serving))
        await server.serve_forever()
    elif args.rtu:
        server = ModbusSerialServer(context, ModbusRtuFramer, port=args.rtu, baudrate=args.baud)
        await server.start()
        if server.transport is None:
            print("cannot open " + args.rtu, file=sys.stderr, flush=True)
            sys.exit(1)
        print("ready", flush=True)
        await server.serve_forever()
    else:
        parser.error("give --tcp or --rtu")


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
