// The ladders and their search. A ladder's sizes are taken to fall from
// rung to rung, so the first rung that fits is found by halving: a dozen
// conversions at most for the longest ladder.
#include "tools/convert/size_budget.h"

#include <cstdio>
#include <map>

namespace vistrel::convert {

// Finds by trial the settings that bring an output under a byte limit. parseByteSize reads the
// limit, gifLadder and webmLadder list the candidates, and chooseSize runs the caller's trial on a
// few of them through LadderSearch, which remembers sizes and which rung ran last. The remaining
// functions word settings and sizes for people. Since each trial makes a new output, the caller
// needs lastTried to know whether the latest one has the chosen settings.
std::string describeSettings(const SizeSettings& settings, bool webm) {
  if (webm) return "quality " + std::to_string(settings.quality);
  std::string text;
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (settings.maxFpsThousandths > 0) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "at most %g fps", settings.maxFpsThousandths / 1000.0);
    add(rate);
  }
  if (settings.scalePercent < 100) add(std::to_string(settings.scalePercent) + " % of the size");
  if (settings.transparency) add("transparency");
  if (settings.colours < 256) add(std::to_string(settings.colours) + " colours");
  return text.empty() ? "as asked" : text;
}

bool parseByteSize(const char* text, std::uint64_t& bytes) {
  if (text == nullptr) return false;
  std::uint64_t whole = 0;
  int digits = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    // At most 15 digits, leading zeros included, so whole cannot overflow while it is built.
    if (++digits > 15) return false;
    whole = whole * 10 + static_cast<std::uint64_t>(*text - '0');
  }
  if (digits == 0) return false;
  std::uint64_t thousandths = 0;
  if (*text == '.') {
    ++text;
    // Decimals are gathered as whole thousandths, without floating point: the .25 of 1.25M becomes
    // 2 * 100 + 5 * 10 = 250.
    std::uint64_t scale = 100;
    int decimals = 0;
    for (; *text >= '0' && *text <= '9'; ++text, scale /= 10) {
      if (++decimals > 3) return false;
      thousandths += static_cast<std::uint64_t>(*text - '0') * scale;
    }
    if (decimals == 0) return false;
  }
  std::uint64_t unit = 1;
  switch (*text) {
    case 'K':
    case 'k':
      unit = 1000;
      ++text;
      break;
    case 'M':
    case 'm':
      unit = 1000000;
      ++text;
      break;
    case 'G':
    case 'g':
      unit = 1000000000;
      ++text;
      break;
    default:
      // Without a unit there are no fractions of a byte: 1500.5 is refused, while 1500.0 passes.
      if (thousandths != 0) return false;
  }
  if (*text == 'B' || *text == 'b') ++text;
  if (*text != '\0' || whole > (1ULL << 40)) return false;
  bytes = whole * unit + thousandths * unit / 1000;
  return bytes >= 1000;
}

std::string bytesText(std::uint64_t bytes) {
  char text[40];
  if (bytes >= 1000000) {
    std::snprintf(text, sizeof text, "%.2f MB", bytes / 1e6);
  } else if (bytes >= 1000) {
    std::snprintf(text, sizeof text, "%.1f KB", bytes / 1e3);
  } else {
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  }
  return text;
}

std::vector<SizeSettings> gifLadder(const SizeSettings& start) {
  std::vector<SizeSettings> ladder{start};
  // rung is changed in place, so each entry keeps the reductions made before it.
  SizeSettings rung = start;
  for (int fps : {30, 20, 15, 10}) {
    // Only rates below the one asked for are added: a start at 15 fps skips 30, 20 and 15 and goes
    // on with 10.
    if (start.maxFpsThousandths != 0 && fps * 1000 >= start.maxFpsThousandths) continue;
    rung.maxFpsThousandths = fps * 1000;
    ladder.push_back(rung);
  }
  for (int percent = 95; percent >= 50; percent -= 5) {
    rung.scalePercent = percent;
    ladder.push_back(rung);
  }
  // A start that already has transparency would only repeat the rung before.
  if (!rung.transparency) {
    rung.transparency = true;
    ladder.push_back(rung);
  }
  for (int colours : {128, 64, 32, 16}) {
    rung.colours = colours;
    ladder.push_back(rung);
  }
  for (int percent = 45; percent >= 10; percent -= 5) {
    rung.scalePercent = percent;
    ladder.push_back(rung);
  }
  return ladder;
}

std::vector<SizeSettings> webmLadder(const SizeSettings& start) {
  std::vector<SizeSettings> ladder;
  SizeSettings rung = start;
  // A start above 63 gives an empty ladder, while chooseSize needs at least one rung.
  for (int quality = start.quality; quality <= 63; ++quality) {
    rung.quality = quality;
    ladder.push_back(rung);
  }
  return ladder;
}

namespace {

// The search over one ladder, remembering every size tried.
struct LadderSearch {
  const std::vector<SizeSettings>& ladder;
  std::uint64_t budget;
  const SizeTrial& trial;
  SizeChoice& choice;
  std::map<std::size_t, std::uint64_t> sizes;
  std::size_t last = 0;

  bool sizeOf(std::size_t rung, std::uint64_t& bytes) {
    const auto known = sizes.find(rung);
    if (known != sizes.end()) {
      bytes = known->second;
      return true;
    }
    // Counted before it runs, so a failed trial counts too; a remembered size does not.
    ++choice.trials;
    if (!trial(ladder[rung], bytes)) return false;
    sizes[rung] = bytes;
    // Set only by a trial that really ran, as a remembered size makes no new output.
    last = rung;
    choice.lastTried = false;
    return true;
  }

  // The first rung that fits, or ladder.size() when none does; -1 when a
  // trial failed. *below is the rung before it.
  long long firstFitting() {
    std::uint64_t bytes = 0;
    // The two ends go first: if rung 0 fits, nothing need be given up, and if the last is too
    // large, none is taken to fit. With a single rung the second question is answered from sizes.
    if (!sizeOf(0, bytes)) return -1;
    if (bytes <= budget) return 0;
    const std::size_t end = ladder.size() - 1;
    if (!sizeOf(end, bytes)) return -1;
    if (bytes > budget) return static_cast<long long>(ladder.size());
    // tooLarge is always a rung tried and found over the budget, fitting one tried and found
    // within it. They end up adjacent, and the size of the answer is already in sizes.
    std::size_t tooLarge = 0, fitting = end;
    while (fitting - tooLarge > 1) {
      const std::size_t middle = tooLarge + (fitting - tooLarge) / 2;
      if (!sizeOf(middle, bytes)) return -1;
      (bytes <= budget ? fitting : tooLarge) = middle;
    }
    return static_cast<long long>(fitting);
  }
};

}  // namespace

SizeChoice chooseSize(const std::vector<SizeSettings>& ladder, std::uint64_t budget, const SizeTrial& trial,
                      bool refineByScale) {
  SizeChoice choice;
  LadderSearch search{ladder, budget, trial, choice, {}, 0};
  const long long found = search.firstFitting();
  if (found < 0) {
    choice.failed = true;
    return choice;
  }
  if (found == static_cast<long long>(ladder.size())) {
    choice.chosen = ladder.back();
    // The last rung has been tried by now, so the lookup finds its size instead of inserting a
    // zero.
    choice.bytes = search.sizes[ladder.size() - 1];
    choice.lastTried = search.last == ladder.size() - 1;
    return choice;
  }
  const std::size_t rung = static_cast<std::size_t>(found);
  choice.fits = true;
  choice.chosen = ladder[rung];
  choice.bytes = search.sizes[rung];
  choice.lastTried = search.last == rung;
  // A budget of 10000000 sets the mark at 9000000: an output of 9200000 is kept, one of 8500000 is
  // refined. Rung 0 has no rung before it to refine from.
  if (!refineByScale || rung == 0 || choice.bytes >= budget / 10 * 9) return choice;
  // The rung before did not fit: its settings at sizes between its own and
  // the next rung's (or down to a tenth) may come closer.
  const SizeSettings& before = ladder[rung - 1];
  // From 80 % to 75 % the sizes 79 to 76 remain to try. Where the step changed something else,
  // such as the colours, every size below the earlier rung's down to 10 % is a candidate.
  const int lowest = ladder[rung].scalePercent < before.scalePercent ? ladder[rung].scalePercent + 1 : 10;
  std::vector<SizeSettings> finer;
  for (int percent = before.scalePercent - 1; percent >= lowest; --percent) {
    SizeSettings step = before;
    step.scalePercent = percent;
    finer.push_back(step);
  }
  // firstFitting needs at least one rung.
  if (finer.empty()) return choice;
  // A separate choice, so that the second search leaves the coarse result as it is; only its trial
  // count is added.
  SizeChoice refined;
  LadderSearch closer{finer, budget, trial, refined, {}, 0};
  const long long near = closer.firstFitting();
  choice.trials += refined.trials;
  if (near < 0) {
    // The coarse result stays filled in with fits set, so failed has to be looked at first.
    choice.failed = true;
    return choice;
  }
  // The output on disk is now the last one tried.
  choice.lastTried = false;
  if (near < static_cast<long long>(finer.size())) {
    const std::uint64_t bytes = closer.sizes[static_cast<std::size_t>(near)];
    // Giving up size instead of, say, colours can overshoot and end smaller than the coarse rung.
    // That rung then stays chosen, with lastTried false because later trials have run.
    if (bytes > choice.bytes) {
      choice.chosen = finer[static_cast<std::size_t>(near)];
      choice.bytes = bytes;
      choice.lastTried = closer.last == static_cast<std::size_t>(near);
    }
  }
  return choice;
}

}  // namespace vistrel::convert
