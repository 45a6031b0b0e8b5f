// libmodbus_master: a blocking Modbus master built on Debian's libmodbus, for comparison in the field
// benchmark only. It reads the same registers as the workstation's buses, one request at a time, as
// fast as the line allows, and prints its rate and its CPU time per transaction.
//
//   libmodbus_master --rtu DEVICE --baud N | --tcp PORT [--connections C]
//                    [--units U] [--journal] [--seconds S]
//
// --units U polls units 1..U in turn (24 input registers each); --journal reads a "dravel-25" journal
// of 72 records (the index, then 72 records of 14 registers) from unit 1 over and over;
// --connections C opens C TCP connections and polls them in turn (the 64-port load).

#include <modbus.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

double cpuMs()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec * 1e3 + ru.ru_utime.tv_usec / 1e3 + ru.ru_stime.tv_sec * 1e3 +
           ru.ru_stime.tv_usec / 1e3;
}

struct Options
{
    std::string rtu;
    int baud = 19200;
    int tcp = 0;
    int connections = 1;
    int units = 1;
    bool journal = false;
    double seconds = 10;
};

bool parse(int argc, char **argv, Options *o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--journal") {
            o->journal = true;
            continue;
        }
        if (!v)
            return false;
        if (a == "--rtu")
            o->rtu = v;
        else if (a == "--baud")
            o->baud = std::atoi(v);
        else if (a == "--tcp")
            o->tcp = std::atoi(v);
        else if (a == "--connections")
            o->connections = std::atoi(v);
        else if (a == "--units")
            o->units = std::atoi(v);
        else if (a == "--seconds")
            o->seconds = std::atof(v);
        else
            return false;
        ++i;
    }
    return (!o->rtu.empty() || o->tcp > 0) && o->connections > 0 && o->units > 0 && o->baud > 0;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    if (!parse(argc, argv, &o)) {
        std::fprintf(stderr, "usage: libmodbus_master --rtu DEVICE --baud N | --tcp PORT [--connections C] "
                             "[--units U] [--journal] [--seconds S]\n");
        return 2;
    }
    std::vector<modbus_t *> contexts;
    for (int c = 0; c < (o.rtu.empty() ? o.connections : 1); ++c) {
        modbus_t *ctx = o.rtu.empty() ? modbus_new_tcp("127.0.0.1", o.tcp)
                                      : modbus_new_rtu(o.rtu.c_str(), o.baud, 'N', 8, 1);
        // The response time-out also bounds the connect; 64 connections at once need more than the
        // default half second.
        if (ctx)
            modbus_set_response_timeout(ctx, 2, 0);
        if (!ctx || modbus_connect(ctx) != 0) {
            std::fprintf(stderr, "libmodbus_master: connect: %s\n", modbus_strerror(errno));
            return 1;
        }
        contexts.push_back(ctx);
    }

    using Clock = std::chrono::steady_clock;
    std::uint16_t regs[64];
    long ok = 0, failed = 0, journals = 0;
    int journalIndex = 0, journalPosition = 0;
    const double cpu0 = cpuMs();
    const auto t0 = Clock::now();
    const auto end = t0 + std::chrono::duration<double>(o.seconds);
    while (Clock::now() < end) {
        for (modbus_t *ctx : contexts) {
            if (o.journal) {
                modbus_set_slave(ctx, 1);
                if (modbus_read_input_registers(ctx, 10000 + journalIndex, 14, regs) == 14) {
                    ++ok;
                    journalIndex =
                        journalPosition == 0 ? regs[0] : (journalIndex == 0 ? 999 : journalIndex - 1);
                    if (++journalPosition > 72) {
                        journalPosition = 0;
                        journalIndex = 0;
                        ++journals;
                    }
                } else {
                    ++failed;
                }
                continue;
            }
            for (int unit = 1; unit <= o.units; ++unit) {
                modbus_set_slave(ctx, unit);
                if (modbus_read_input_registers(ctx, 0, 24, regs) == 24)
                    ++ok;
                else
                    ++failed;
            }
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = cpuMs() - cpu0;
    std::printf("transactions %ld failed %ld journals %ld seconds %.3f rate %.2f cpu-us-per-tx %.2f\n", ok,
                failed, journals, seconds, ok / seconds, ok > 0 ? cpu * 1000.0 / ok : 0.0);
    for (modbus_t *ctx : contexts) {
        modbus_close(ctx);
        modbus_free(ctx);
    }
    return 0;
}
