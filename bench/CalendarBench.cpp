// The calendar's text and day work at the sizes the issue names: meeting-link detection over 100
// events whose notes are 30 KB of HTML with about 20 links each, the pathological megabyte of
// "https://" without a delimiter (at several sizes, to show the time grows linearly), and 500 day
// labels with one calendar and formatter reused throughout.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "Calendar/EventDayLabel.h"
#include "Calendar/MeetingLinks.h"
#include "Foundation/DayCalendar.h"

namespace {

using namespace corvane;

// About 30 KB of invitation HTML with 20 links; the meeting link, when there is one, comes last.
std::string invitationNotes(int event, bool withMeeting) {
    std::string notes = "<html><body><h1>Weekly sync " + std::to_string(event) + "</h1>";
    const std::string filler =
        "<p>Please review the notes before the call. Agenda items, owners and decisions are kept in the "
        "shared document; add yours by Thursday so everyone can read them in advance.</p>\n";
    for (int link = 0; link < 19; ++link) {
        notes += "<p><a href=\"https://docs.example.com/d/" + std::to_string(event * 100 + link) +
                 "/edit?usp=sharing\">Document " + std::to_string(link) + "</a></p>\n";
        while (notes.size() < static_cast<std::size_t>(link + 1) * 1500) notes += filler;
    }
    notes += withMeeting ? "<p>Join: <a href=\"https://acme.zoom.us/j/987654321?pwd=abc\">Zoom</a></p>"
                         : "<p>Join: <a href=\"https://wiki.example.com/team\">Team page</a></p>";
    while (notes.size() < 30 * 1024) notes += filler;
    return notes + "</body></html>";
}

void BM_DetectIn100Events(benchmark::State& state) {
    const bool withMeeting = state.range(0) != 0;
    std::vector<std::string> notes;
    for (int event = 0; event < 100; ++event) notes.push_back(invitationNotes(event, withMeeting));
    std::size_t bytes = 0;
    for (const std::string& text : notes) bytes += text.size();
    for (auto _ : state) {
        int found = 0;
        for (const std::string& text : notes) {
            found += MeetingLinks::detect("", "Room 4.2", text).has_value() ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetLabel(withMeeting ? "a Zoom link last in each" : "no meeting link in any");
}
BENCHMARK(BM_DetectIn100Events)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_DetectUndelimitedHttps(benchmark::State& state) {
    std::string text;
    while (text.size() < static_cast<std::size_t>(state.range(0))) text += "https://";
    for (auto _ : state) benchmark::DoNotOptimize(MeetingLinks::detect(std::nullopt, std::nullopt, text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DetectUndelimitedHttps)
    ->RangeMultiplier(2)
    ->Range(128 << 10, 1 << 20)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_500DayLabels(benchmark::State& state) {
    const DayCalendar calendar("Europe/Madrid", "en_US");
    const Date now = Date::fromSeconds(1'718'000'000);
    std::vector<Date> dates;
    for (int i = 0; i < 500; ++i) dates.push_back(now.addingSeconds((i - 250) * 3600.0 * 7));
    for (auto _ : state) {
        std::size_t labelled = 0;
        for (const Date date : dates) labelled += EventDayLabel::label(date, now, calendar, calendar).has_value();
        benchmark::DoNotOptimize(labelled);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * dates.size()));
}
BENCHMARK(BM_500DayLabels)->Unit(benchmark::kMicrosecond);

}  // namespace
