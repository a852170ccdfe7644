#pragma once
// One zlib stream (RFC 1950) inflated as its bytes arrive, into output windows of the caller's
// size, in a fixed state whatever the stream's length. The codec's backend (archive/codec/)
// implements it: ISA-L's igzip beside libdeflate, several times quicker than zlib's inflate, or
// zlib itself. Either accepts a stream exactly when zlib accepts it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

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
    InflateStep Damaged(std::string error) {
        error_ = std::move(error);
        return InflateStep::DAMAGED;
    }

    struct State;  // the backend's
    struct StateDeleter {
        void operator()(State* state) const;
    };
    std::unique_ptr<State, StateDeleter> state_;
    std::string error_;
};

}  // namespace varnex
