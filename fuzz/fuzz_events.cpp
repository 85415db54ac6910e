// The event queue driven by any sequence of pushes, peeps, polls and state changes with any
// event bytes, compared after every step with a plain model of a bounded first-in-first-out
// queue.
#include <cstring>
#include <deque>
#include <vector>

#include "core/ZEPT_events_c.h"
#include "fuzz_support.h"

namespace {

// The model's bound; the pushes, batches and posts below expect the library queue to hold the same
// number of events, and drain takes at most this many per call.
constexpr std::size_t capacity = 128;

// The expected queue contents in order, and the state of every one of the 256 possible type bytes.
struct Model {
    std::deque<ZEPT_Event> queue;
    uint8_t states[256];
};

bool same(const ZEPT_Event &a, const ZEPT_Event &b)
{
    // Compares all bytes of the record, and event_from fills every byte from the input, so a
    // mangled field anywhere shows up.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool selected(const ZEPT_Event &event, uint32_t mask)
{
    // Types at or above ZEPT_NUMEVENTS never match, and the check also keeps the shift below 32
    // bits; for type 5 the mask needs bit 0x20.
    return event.type < ZEPT_NUMEVENTS && (mask & ZEPT_EVENTMASK(event.type)) != 0;
}

ZEPT_Event event_from(FuzzedDataProvider &input)
{
    ZEPT_Event event;
    // fuzz::bytes pads with zeros, so a short input still gives a full record.
    std::memcpy(&event, fuzz::bytes(input, sizeof event).data(), sizeof event);
    return event;
}

// Peeks at or takes up to count events of mask from the model, as the queue does.
std::vector<ZEPT_Event> peep(Model &model, int count, bool take, uint32_t mask)
{
    std::vector<ZEPT_Event> found;
    for (auto it = model.queue.begin();
         it != model.queue.end() && found.size() < std::size_t(count);) {
        if (!selected(*it, mask)) {
            ++it;
            continue;
        }
        found.push_back(*it);
        // erase hands back the next element, so taking keeps the order of what stays; peeking only
        // steps on.
        it = take ? model.queue.erase(it) : it + 1;
    }
    return found;
}

void drain()
{
    ZEPT_Event events[capacity];
    // The queue lives on between runs, so whatever the last input left is taken out until a call
    // finds nothing.
    while (ZEPT_PeepEvents(events, capacity, ZEPT_TAKE_EVENTS, ZEPT_ALLEVENTS) > 0) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    Model model;
    // Resets the shared state to match a fresh model: no filter and every type on.
    ZEPT_SetEventFilter(nullptr);
    for (int type = 0; type < 256; ++type) {
        ZEPT_EventState(static_cast<uint8_t>(type), ZEPT_STATE_ON);
        model.states[type] = ZEPT_STATE_ON;
    }
    drain();
    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange(0, 5)) {
        case 0: { // push
            const ZEPT_Event event = event_from(input);
            const bool fits = event.type < ZEPT_NUMEVENTS && model.queue.size() < capacity;
            FUZZ_CHECK(ZEPT_PushEvent(&event) == (fits ? 0 : -1));
            if (fits) {
                model.queue.push_back(event);
            }
            break;
        }
        case 1: { // add a batch
            const int count = input.ConsumeIntegralInRange(0, 40);
            std::vector<ZEPT_Event> events;
            bool known = true;
            for (int i = 0; i < count; ++i) {
                events.push_back(event_from(input));
                known = known && events.back().type < ZEPT_NUMEVENTS;
            }
            // A batch goes in whole or not at all: one unknown type or any overflow refuses every
            // event, e.g. 100 queued plus 29 is 129 > 128, giving -1.
            const bool fits = known && model.queue.size() + count <= capacity;
            FUZZ_CHECK(ZEPT_PeepEvents(events.data(), count, ZEPT_ADD_EVENTS, 0) ==
                       (fits ? count : -1));
            if (fits) {
                model.queue.insert(model.queue.end(), events.begin(), events.end());
            }
            break;
        }
        case 2: { // peek or take
            const bool take = input.ConsumeBool();
            // Counts up to 140 ask for more than the queue can ever hold.
            const int count = input.ConsumeIntegralInRange(0, 140);
            const auto mask = input.ConsumeIntegral<uint32_t>();
            // One slot more than asked, so data() is never null even for a count of 0.
            std::vector<ZEPT_Event> out(count + 1);
            // The model is consulted before the call; when taking, it removes its matches the way
            // the queue should.
            const std::vector<ZEPT_Event> expected = peep(model, count, take, mask);
            const int found = ZEPT_PeepEvents(out.data(), count,
                                              take ? ZEPT_TAKE_EVENTS : ZEPT_PEEK_EVENTS, mask);
            FUZZ_CHECK(found == static_cast<int>(expected.size()));
            for (int i = 0; i < found; ++i) {
                FUZZ_CHECK(same(out[i], expected[i]));
            }
            break;
        }
        case 3: { // poll
            if (input.ConsumeBool()) {
                FUZZ_CHECK(ZEPT_PollEvent(nullptr) == (model.queue.empty() ? 0 : 1));
                break;
            }
            ZEPT_Event out;
            const std::vector<ZEPT_Event> expected = peep(model, 1, true, ZEPT_ALLEVENTS);
            FUZZ_CHECK(ZEPT_PollEvent(&out) == static_cast<int>(expected.size()));
            FUZZ_CHECK(expected.empty() || same(out, expected[0]));
            break;
        }
        case 4: { // set or ask a state
            const auto type = input.ConsumeIntegral<uint8_t>();
            // Half the cases stay near -1 to 2; the rest are any int, which turns the type off and
            // is answered later as ZEPT_STATE_OFF.
            const int state = input.ConsumeBool() ? input.ConsumeIntegralInRange(-1, 2)
                                                  : input.ConsumeIntegral<int>();
            // Every call answers the old state, also when it sets a new one.
            FUZZ_CHECK(ZEPT_EventState(type, state) == model.states[type]);
            if (state != ZEPT_STATE_QUERY) {
                model.states[type] = state == ZEPT_STATE_ON ? ZEPT_STATE_ON : ZEPT_STATE_OFF;
                if (state != ZEPT_STATE_ON) {
                    // Turning a type off drops its queued events from the model, as the queue
                    // drops them.
                    std::erase_if(model.queue,
                                  [type](const ZEPT_Event &e) { return e.type == type; });
                }
            }
            break;
        }
        case 5: { // post through the posting rule
            const auto type = input.ConsumeIntegralInRange<uint8_t>(0, ZEPT_NUMEVENTS - 1);
            const ZEPT_Event fields = event_from(input);
            const bool posted = model.states[type] == ZEPT_STATE_ON;
            // The callback fills the record; success is expected whenever the type is on, even
            // with a full queue, where the event is then not kept.
            const int result = ZEPT_PostEvent(type, [&fields, type](ZEPT_Event &event) {
                event = fields;
                event.type = type;
            });
            FUZZ_CHECK(result == (posted ? 1 : 0));
            if (posted && model.queue.size() < capacity) {
                ZEPT_Event event = fields;
                event.type = type;
                model.queue.push_back(event);
            }
            break;
        }
        }
        // After every step the waiting-or-not answer must agree with the model.
        FUZZ_CHECK(ZEPT_PollEvent(nullptr) == (model.queue.empty() ? 0 : 1));
    }
    // Everything queued comes out in order.
    ZEPT_Event out;
    for (const ZEPT_Event &expected : model.queue) {
        FUZZ_CHECK(ZEPT_PollEvent(&out) == 1 && same(out, expected));
    }
    // Nothing beyond the model's events may remain.
    FUZZ_CHECK(ZEPT_PollEvent(&out) == 0);
    return 0;
}
