#pragma once

#include <cstddef>
#include <string_view>

// The address with which the site's pages send the player into the game: the
// marker followed by the game's address. The page's plug-in content hands the
// launcher such addresses too, and the launcher cuts the marker's length off.
inline constexpr std::string_view kHandOffMarker = "client://loadgame|";
inline constexpr std::size_t kHandOffMarkerLength = kHandOffMarker.size();
static_assert(kHandOffMarkerLength == 18, "pages and plug-ins count on 18 characters");

// The game's address in a hand-off: what follows the marker's length of
// units, whatever they are (pages and plug-ins have always put something of
// that length first). The launcher counts bytes of the address's ANSI form, the
// plug-in's "jumpto" counts UTF-16 code units. Nothing is left of a text no
// longer than the marker.
template <class Char>
constexpr std::basic_string_view<Char> afterHandOffMarker(std::basic_string_view<Char> text) {
    return text.size() > kHandOffMarkerLength ? text.substr(kHandOffMarkerLength)
                                              : std::basic_string_view<Char>();
}

// What the launcher looks for: the marker without its first letter, anywhere
// in an address, so that any scheme ending in "lient" counts as well.
inline constexpr std::string_view kHandOffMarkerSearch = kHandOffMarker.substr(1);
