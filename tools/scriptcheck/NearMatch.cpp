/*
 * Picks, from a list of known names, the one a given word most likely meant, and didYouMean wraps
 * it in a note. nearestName scores each candidate: 0 for a match ignoring case, the edit distance
 * when it is within a quarter of the shorter length (at least 1), and 10 for an abbreviation or a
 * beginning. The lowest score wins.
 */
#include "tools/scriptcheck/NearMatch.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Levenshtein distance kept in a single row; diagonal holds the previous row's value at j-1 before
// that cell is overwritten.
size_t editDistance(const std::string& a, const std::string& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// "Src" in "Source": the letters of the short one, in order, starting alike.
bool abbreviates(const std::string& shorter, const std::string& longer)
{
    // The short name needs three letters or more and must be a subsequence of the longer one, so a
    // two-letter name is never an abbreviation.
    if (shorter.size() < 3 || shorter.size() >= longer.size() || shorter[0] != longer[0]) return false;
    size_t at = 0;
    for (char c : longer)
        if (at < shorter.size() && c == shorter[at]) ++at;
    return at == shorter.size();
}

// "en" for "en_us": a beginning of two letters or more.
bool startsWith(const std::string& shorter, const std::string& longer)
{
    return shorter.size() >= 2 && shorter.size() < longer.size() &&
           longer.compare(0, shorter.size(), shorter) == 0;
}

} // namespace

std::string nearestName(const std::string& word, const std::vector<std::string>& known)
{
    if (word.empty()) return std::string();
    const std::string low = lower(word);
    std::string best;
    size_t bestScore = static_cast<size_t>(-1);
    for (const std::string& name : known) {
        // A word that is itself a known name needs no suggestion, even when an earlier candidate
        // has already scored.
        if (name == word) return std::string();
        const std::string other = lower(name);
        size_t score;
        if (other == low)
            score = 0;
        else {
            size_t distance = editDistance(low, other);
            // For "Versoin" and "Version", 7/4 gives an allowance of 1, but the swapped letters
            // cost 2, and equal lengths rule out the rules below, so no suggestion results.
            size_t allowed = std::max<size_t>(1, std::min(word.size(), name.size()) / 4);
            if (distance <= allowed)
                score = distance;
            else if (abbreviates(low, other) || abbreviates(other, low) || startsWith(low, other) ||
                     startsWith(other, low))
                score = 10;
            else
                continue;
        }
        // On a tie, the earlier name in known is kept.
        if (score < bestScore) {
            bestScore = score;
            best = name;
        }
    }
    return best;
}

std::string didYouMean(const std::string& word, const std::vector<std::string>& known)
{
    std::string closest = nearestName(word, known);
    return closest.empty() ? std::string() : " (did you mean " + closest + "?)";
}
