// The streaming inflater on zlib's inflate, beside zlib's whole-buffer codec: zlib checks the
// header and the Adler-32 trailer itself and names the faults in its own words.
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

#include "archive/StreamInflater.h"

namespace varnex {

struct StreamInflater::State {
    z_stream z{};
    bool ended = false;
};

void StreamInflater::StateDeleter::operator()(State* state) const {
    inflateEnd(&state->z);
    delete state;
}

StreamInflater::StreamInflater() {
    auto* state = new (std::nothrow) State;
    if (!state) return;
    if (inflateInit(&state->z) != Z_OK) {
        delete state;
        return;
    }
    state_.reset(state);
}

StreamInflater::~StreamInflater() = default;

void StreamInflater::Start() {
    inflateReset(&state_->z);
    state_->z.avail_in = 0;
    state_->ended = false;
    error_.clear();
}

bool StreamInflater::NeedsInput() const {
    return state_->z.avail_in == 0;
}

void StreamInflater::Give(const uint8_t* data, size_t size) {
    state_->z.next_in = const_cast<Bytef*>(data);
    state_->z.avail_in = uInt(size);
}

InflateStep StreamInflater::Run(uint8_t* out, size_t room, size_t* produced, bool lastInput) {
    *produced = 0;
    if (!error_.empty()) return InflateStep::DAMAGED;
    if (state_->ended) return InflateStep::END;
    z_stream& z = state_->z;
    const uInt inBefore = z.avail_in;
    z.next_out = out;
    z.avail_out = uInt(std::min<size_t>(room, std::numeric_limits<uInt>::max()));
    const uInt outBefore = z.avail_out;
    int code = inflate(&z, Z_NO_FLUSH);
    *produced = outBefore - z.avail_out;
    if (code == Z_STREAM_END) {
        state_->ended = true;
        return InflateStep::END;
    }
    if (code == Z_NEED_DICT) return Damaged("need dictionary");
    if (code == Z_MEM_ERROR) return Damaged("out of memory");
    if (code != Z_OK && code != Z_BUF_ERROR) return Damaged(z.msg ? z.msg : "damaged stream");
    if (*produced > 0 || z.avail_in != inBefore) return InflateStep::MORE;
    // No step forward: with input left over the data make no sense; without, they stop short.
    if (z.avail_in > 0) return Damaged("damaged stream");
    return lastInput ? Damaged("the stream ends early") : InflateStep::MORE;
}

}  // namespace varnex
