#pragma once
// One zlib stream (RFC 1950) inflated as its bytes arrive, into output windows of the caller's
// size, with ISA-L's igzip: several times quicker than zlib's inflate, with a fixed state of a
// few hundred KiB whatever the stream's length. The header is checked here exactly as zlib checks
// it and the Adler-32 trailer by igzip, so a stream is accepted exactly when zlib accepts it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct inflate_state;

namespace varnex {

/// What one step of a StreamInflater came to.
enum class InflateStep {
    MORE,     // went on; call again, with more input once NeedsInput() says so
    END,      // the stream ended and its checksum matched
    DAMAGED,  // the stream is damaged or ended early; Error() says how
};

class StreamInflater {
  public:
    /// An inflater ready for a first stream; IsReady() is false when its state found no memory.
    StreamInflater();
    ~StreamInflater();
    StreamInflater(const StreamInflater&) = delete;
    StreamInflater& operator=(const StreamInflater&) = delete;

    /// True when the inflater holds its state and can run.
    [[nodiscard]] bool IsReady() const { return state_ != nullptr; }
    /// Forgets any stream under way and waits for the first bytes of a new one.
    void Start();
    /// True when all input given so far has been taken in.
    [[nodiscard]] bool NeedsInput() const;
    /// Hands over the next `size` bytes of the stream; they must stay put until taken in.
    void Give(const uint8_t* data, size_t size);
    /// Inflates into `out` (room for `room` bytes, at most 4 GiB), saying in `produced` how
    /// many bytes it wrote; `lastInput` says that no bytes follow those given, so that a stream
    /// which stops short is DAMAGED rather than waiting for more.
    [[nodiscard]] InflateStep Run(uint8_t* out, size_t room, size_t* produced, bool lastInput);
    /// How the stream is damaged, in zlib's words where zlib has some.
    [[nodiscard]] const std::string& Error() const { return error_; }

  private:
    InflateStep Damaged(std::string error);
    InflateStep TakeHeader(bool lastInput);

    struct StateDeleter {
        void operator()(inflate_state* state) const;
    };
    std::unique_ptr<inflate_state, StateDeleter> state_;
    uint8_t header_[2] = {};
    size_t headerHave_ = 0;
    std::string error_;
};

}  // namespace varnex
