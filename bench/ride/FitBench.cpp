// FIT file building: CRC throughput and a one-hour ride (3600 records) in memory.
#include <benchmark/benchmark.h>

#include <string>

#include "ride/FITWriter.h"

namespace {

void BM_FitCrc(benchmark::State& state) {
    // One mebibyte (1 << 20 = 1048576 bytes) of a single repeated byte value.
    const std::string bytes(static_cast<std::size_t>(state.range(0)), '\x5A');
    for (auto _ : state) benchmark::DoNotOptimize(TFITWriter::crcOf(bytes.data(), bytes.size()));
    // range(0) is the buffer length, so bytes processed is iterations times 1048576.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FitCrc)->Arg(1 << 20);

void BM_FitFileOfOneHour(benchmark::State& state) {
    const TDateTime start = 45000.5;
    TFITFile file("unused.fit");
    // The file id, sport, creator and device messages are set as fields, apart from the
    // fitMessages list.
    file.fitFileIdMesg = std::make_unique<TFITFileIdMesg>(0, start, "Pedalzon", 328, 0, 65535, 4);
    file.fitSportMesg = std::make_unique<TFITSportMesg>(2, 6);
    file.fitFileCreatorMesg = std::make_unique<TFITFileCreatorMesg>(2348, 255);
    file.fitDeviceInfoMesg = std::make_unique<TFITDeviceInfoMesg>(start, 328, 2348, 255, 27, 3, 0, 0);
    file.fitMessages.add(std::make_unique<TFITEventMesg>(start, 0, 0, 1, 1));
    // range(0) is 3600: one record a second, since record i is i / 86400.0 days after start.
    for (int i = 0; i < state.range(0); ++i) {
        auto& r = file.fitMessages.add(std::make_unique<TFITRecordMesg>(start + i / 86400.0));
        // Power cycles from 200 to 249 as i goes round 50; distance grows by 800 per record.
        r.power = 200 + i % 50;
        r.heartRate = 130;
        r.cadence = 90;
        r.distance = i * 800;
    }
    // Lap, session and activity follow the records, so fitMessages holds 3604 messages: one event,
    // 3600 records and these three.
    file.fitMessages.add(std::make_unique<TFITLapMesg>(start, start, 0, 9, 1, 1, 2, 6));
    file.fitMessages.add(std::make_unique<TFITSessionMesg>(start, start, 0, 9, 1, 2, 6));
    file.fitMessages.add(std::make_unique<TFITActivityMesg>(start, 0, 26, 1, 0));
    std::size_t size = 0;
    for (auto _ : state) {
        // Only toBytes is timed; the file is built once before the loop.
        const std::string bytes = file.toBytes();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    // size is taken from the last iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_FitFileOfOneHour)->Arg(3600);

}  // namespace
