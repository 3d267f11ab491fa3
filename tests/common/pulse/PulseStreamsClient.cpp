#include "PulseStreamsClient.h"

#include <signal.h>

#include <fstream>

namespace corvane::test {
namespace {

// argv: application name, sink, signal files. A line on stdin opens the next stream; "playing N" is
// printed once stream N (from 1) is ready.
constexpr const char* kScript = R"PY(
import ctypes, os, select, sys, time
from ctypes import c_void_p, c_char_p, c_int, c_uint32, c_uint8, c_size_t, c_int64, POINTER, Structure

pa = ctypes.CDLL("libpulse.so.0")
class SampleSpec(Structure):
    _fields_ = [("format", c_int), ("rate", c_uint32), ("channels", c_uint8)]
pa.pa_mainloop_new.restype = c_void_p
pa.pa_mainloop_get_api.restype = c_void_p
pa.pa_mainloop_get_api.argtypes = [c_void_p]
pa.pa_mainloop_iterate.argtypes = [c_void_p, c_int, c_void_p]
pa.pa_proplist_new.restype = c_void_p
pa.pa_proplist_sets.argtypes = [c_void_p, c_char_p, c_char_p]
pa.pa_context_new_with_proplist.restype = c_void_p
pa.pa_context_new_with_proplist.argtypes = [c_void_p, c_char_p, c_void_p]
pa.pa_context_connect.argtypes = [c_void_p, c_char_p, c_int, c_void_p]
pa.pa_context_get_state.argtypes = [c_void_p]
pa.pa_stream_new.restype = c_void_p
pa.pa_stream_new.argtypes = [c_void_p, c_char_p, POINTER(SampleSpec), c_void_p]
pa.pa_stream_connect_playback.argtypes = [c_void_p, c_char_p, c_void_p, c_int, c_void_p, c_void_p]
pa.pa_stream_get_state.argtypes = [c_void_p]
pa.pa_stream_writable_size.restype = c_size_t
pa.pa_stream_writable_size.argtypes = [c_void_p]
pa.pa_stream_write.argtypes = [c_void_p, c_void_p, c_size_t, c_void_p, c_int64, c_int]

name, sink, files = sys.argv[1].encode(), sys.argv[2].encode(), sys.argv[3:]
loop = pa.pa_mainloop_new()
props = pa.pa_proplist_new()
pa.pa_proplist_sets(props, b"application.name", name)
pa.pa_proplist_sets(props, b"application.process.binary", name)
context = pa.pa_context_new_with_proplist(pa.pa_mainloop_get_api(loop), name, props)
pa.pa_context_connect(context, None, 1, None)
while pa.pa_context_get_state(context) != 4:  # ready
    if pa.pa_context_get_state(context) in (5, 6):
        sys.exit(1)
    pa.pa_mainloop_iterate(loop, 1, None)

spec = SampleSpec(5, 48000, 1)  # float32le mono
streams = []
def open_stream():
    data = open(files[len(streams)], "rb").read()
    stream = pa.pa_stream_new(context, b"track", ctypes.byref(spec), None)
    pa.pa_stream_connect_playback(stream, sink, None, 0, None, None)
    streams.append({"stream": stream, "data": data, "at": 0, "announced": False})
open_stream()
while True:
    pa.pa_mainloop_iterate(loop, 0, None)
    for number, entry in enumerate(streams, 1):
        if pa.pa_stream_get_state(entry["stream"]) != 2:  # ready
            continue
        if not entry["announced"]:
            entry["announced"] = True
            print("playing %d" % number, flush=True)
        size = pa.pa_stream_writable_size(entry["stream"]) // 4 * 4
        data = entry["data"]
        while size > 0:
            take = min(size, len(data) - entry["at"])
            chunk = data[entry["at"]:entry["at"] + take]
            pa.pa_stream_write(entry["stream"], chunk, take, None, 0, 0)
            entry["at"] = (entry["at"] + take) % len(data)
            size -= take
    if select.select([sys.stdin], [], [], 0.005)[0]:
        if not sys.stdin.readline():
            break
        if len(streams) < len(files):
            open_stream()
)PY";

}  // namespace

PulseStreamsClient::~PulseStreamsClient()
{
    Stop();
}

bool PulseStreamsClient::Start(const PulseServer& server, const std::string& name,
                               const std::vector<std::string>& signalFiles, const std::string& sink)
{
    const std::string script = server.Folder() + "/streams-client.py";
    std::ofstream(script) << kScript;
    files = signalFiles.size();
    std::vector<std::string> command = {"env", "PULSE_SERVER=" + server.Address(), "python3", script, name, sink};
    command.insert(command.end(), signalFiles.begin(), signalFiles.end());
    if (files == 0 || !process.start(command)) {
        return false;
    }
    opened = 1;
    return WaitPlaying(1);
}

bool PulseStreamsClient::OpenNext()
{
    if (opened >= files || !process.write("next\n")) {
        return false;
    }
    return WaitPlaying(static_cast<int>(++opened));
}

bool PulseStreamsClient::WaitPlaying(int stream)
{
    return process.wait_for_output("playing " + std::to_string(stream) + "\n", std::chrono::seconds(10));
}

void PulseStreamsClient::Stop()
{
    if (process.running()) {
        process.stop(SIGTERM, std::chrono::seconds(5));
    }
}

}  // namespace corvane::test
