#pragma once
// Choosing and ordering names as people read them: wildcard patterns and pieces of a name for
// filters and searches, and the natural order ("f2" before "f10") for lists and trees. Names are
// Windows-1252 bytes; only ASCII letters fold, as everywhere in the archive.
#include <string>
#include <string_view>

namespace varnex {

/// True when `name` matches `pattern`: '*' stands for any run of characters, separators
/// included (as unzip and tar take it), '?' for one character; ASCII case is ignored.
[[nodiscard]] bool WildcardMatch(std::string_view name, std::string_view pattern);
/// True when `pattern` holds '*' or '?'.
[[nodiscard]] bool HasWildcards(std::string_view pattern);
/// True when `piece` stands somewhere in `name`, ASCII case ignored.
[[nodiscard]] bool ContainsFolded(std::string_view name, std::string_view piece);

/// What a user typed to choose names: a wildcard pattern for the whole name when it holds '*'
/// or '?', else a piece the name must contain. ASCII case is ignored; empty chooses every name.
class NamePattern {
  public:
    NamePattern() = default;
    /// The pattern of the typed bytes.
    explicit NamePattern(std::string_view typed) : text_(typed), wild_(HasWildcards(typed)) {}
    /// True when it chooses every name.
    [[nodiscard]] bool Empty() const { return text_.empty(); }
    /// True when it holds wildcards.
    [[nodiscard]] bool Wild() const { return wild_; }
    /// The typed bytes.
    [[nodiscard]] const std::string& Text() const { return text_; }
    /// True when it chooses `name`.
    [[nodiscard]] bool Matches(std::string_view name) const {
        return wild_ ? WildcardMatch(name, text_) : ContainsFolded(name, text_);
    }

  private:
    std::string text_;
    bool wild_ = false;
};

/// The key whose byte order is the natural order of names, ASCII case ignored: a run of digits
/// counts by its value. Names equal but for case or leading zeros have equal keys.
[[nodiscard]] std::string NaturalKey(std::string_view name);
/// Compares two names in natural order (below, at or above 0), ties broken by their bytes.
[[nodiscard]] int CompareNatural(std::string_view a, std::string_view b);

}  // namespace varnex
