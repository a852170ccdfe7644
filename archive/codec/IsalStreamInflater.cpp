#include "archive/StreamInflater.h"

// The streaming inflater on ISA-L's igzip, beside libdeflate's whole-buffer codec.
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace varnex {
namespace {

// igzip's codes in the words zlib uses for the same faults.
std::string ErrorText(int code) {
    switch (code) {
        case ISAL_INVALID_BLOCK:
            return "invalid block";
        case ISAL_INVALID_SYMBOL:
            return "invalid code";
        case ISAL_INVALID_LOOKBACK:
            return "invalid distance too far back";
        case ISAL_INCORRECT_CHECKSUM:
            return "incorrect data check";
        default:
            return "damaged stream";
    }
}

// zlib's own checks of the two header bytes, in its order: igzip does not refuse a window larger
// than deflate allows, so it never sees the header and is given the deflate data alone.
std::string HeaderError(const uint8_t header[2]) {
    unsigned cmf = header[0], flg = header[1];
    if ((cmf << 8 | flg) % 31 != 0) return "incorrect header check";
    if ((cmf & 0x0f) != 8) return "unknown compression method";
    if ((cmf >> 4) + 8 > 15) return "invalid window size";
    if (flg & 0x20) return "need dictionary";
    return "";
}

}  // namespace

// igzip's state first, so that the state's address is igzip's as before.
struct StreamInflater::State {
    inflate_state s;
    uint8_t header[2];
    size_t headerHave;
};

void StreamInflater::StateDeleter::operator()(State* state) const {
    std::free(state);
}

StreamInflater::StreamInflater() : state_(static_cast<State*>(std::malloc(sizeof(State)))) {
    if (state_) Start();
}

StreamInflater::~StreamInflater() = default;

void StreamInflater::Start() {
    inflate_state& s = state_->s;
    isal_inflate_init(&s);
    // The deflate data with the Adler-32 trailer after it, checked by igzip.
    s.crc_flag = ISAL_ZLIB_NO_HDR_VER;
    s.hist_bits = 0;  // deflate's whole 32 KiB window
    state_->headerHave = 0;
    error_.clear();
}

bool StreamInflater::NeedsInput() const {
    return state_->s.avail_in == 0;
}

void StreamInflater::Give(const uint8_t* data, size_t size) {
    state_->s.next_in = const_cast<uint8_t*>(data);
    state_->s.avail_in = uint32_t(size);
}

namespace {

// Takes in what it can of the two header bytes, which may arrive apart as any other bytes of
// the stream; says why the stream is refused, or nothing.
std::string TakeHeader(inflate_state& s, uint8_t header[2], size_t& have, bool lastInput) {
    while (have < 2 && s.avail_in > 0) {
        header[have++] = *s.next_in++;
        --s.avail_in;
    }
    if (have < 2) return lastInput ? "the stream ends early" : "";
    return HeaderError(header);
}

}  // namespace

InflateStep StreamInflater::Run(uint8_t* out, size_t room, size_t* produced, bool lastInput) {
    *produced = 0;
    if (!error_.empty()) return InflateStep::DAMAGED;
    inflate_state& s = state_->s;
    if (state_->headerHave < 2) {
        std::string error = TakeHeader(s, state_->header, state_->headerHave, lastInput);
        if (!error.empty()) return Damaged(std::move(error));
        if (state_->headerHave < 2) return InflateStep::MORE;
    }
    if (s.block_state == ISAL_BLOCK_FINISH) return InflateStep::END;
    const uint32_t inBefore = s.avail_in;
    s.next_out = out;
    s.avail_out = uint32_t(std::min<size_t>(room, std::numeric_limits<uint32_t>::max()));
    const uint32_t outBefore = s.avail_out;
    int code = isal_inflate(&s);
    *produced = outBefore - s.avail_out;
    if (code < 0) return Damaged(ErrorText(code));
    if (s.block_state == ISAL_BLOCK_FINISH) return InflateStep::END;
    if (*produced > 0 || s.avail_in != inBefore) return InflateStep::MORE;
    // No step forward: with input left over the data make no sense; without, they stop short.
    if (s.avail_in > 0) return Damaged("damaged stream");
    return lastInput ? Damaged("the stream ends early") : InflateStep::MORE;
}

}  // namespace varnex
