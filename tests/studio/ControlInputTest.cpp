// Controller input for real: OSC messages sent over UDP on this machine reach the studio's server
// and move a mapped parameter; MIDI through ALSA's virtual ports where the machine has a sequencer.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <RtMidi.h>
#include <lo/lo.h>

#include "tests/studio/MadeUpParams.h"
#include "tools/studio/ParamModel.h"
#include "tools/studio/control/ControlMap.h"
#include "tools/studio/control/MidiInput.h"
#include "tools/studio/control/OscInput.h"

namespace {

using studio::ParamModel;
using studio::control::Action;
using studio::control::ControlMap;
using studio::control::Message;
using studio::control::MessageQueue;
using studio::control::Source;

// A bound for a loaded machine, not a speed requirement.
constexpr auto kPatience = std::chrono::seconds(20);

// Waits until the queue has given a message from `last` (or the bound passed); returns everything
// it gave up to then.
std::vector<Message> receiveUntil(MessageQueue& queue, const Source& last) {
    std::vector<Message> got;
    // The deadline is set once for the whole wait, not for each message, and the steady clock
    // keeps a change of the system time from stretching or cutting it.
    const auto until = std::chrono::steady_clock::now() + kPatience;
    // Only the newest message is compared, and only after a whole batch has been drained, so
    // `last` must be the final message the sender produces. If another followed it in the same
    // batch, the loop would run on to the deadline. The empty check has to come first because
    // back() needs an element.
    while ((got.empty() || got.back().source != last) && std::chrono::steady_clock::now() < until) {
        for (Message& m : queue.drain()) got.push_back(std::move(m));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Running out of time is not a failure here: the caller gets a shorter list and has to check
    // its size before indexing.
    return got;
}

// Glitch has index 0 and Look index 1; the UDP test reads the values back by these numbers.
ParamModel makeModel() {
    return ParamModel::fromParams({studiotest::madeUpParam(0, "Glitch", FF_TYPE_STANDARD),
                                   studiotest::madeUpParam(1, "Look", FF_TYPE_OPTION, {"Fog", "Night", "Heat"})});
}

TEST(StudioOscInput, MessagesOverUdpMoveMappedParameters) {
    MessageQueue queue;
    studio::control::OscInput osc(queue);
    std::string error;
    // Port 0 lets the system pick a free port, so a run does not depend on a fixed one; port()
    // then tells the real number to send to.
    ASSERT_TRUE(osc.start(0, error)) << error;
    ASSERT_GT(osc.port(), 0);
    int woken = 0;
    queue.setWake([&woken] { ++woken; });

    lo_address to = lo_address_new("127.0.0.1", std::to_string(osc.port()).c_str());
    ASSERT_NE(to, nullptr);
    // Shapes a mapping cannot use are dropped on the server thread; the rest arrive in order.
    EXPECT_GT(lo_send(to, "/fx/glitch", "ff", 0.1f, 0.2f), 0);
    EXPECT_GT(lo_send(to, "/fx/glitch", "s", "loud"), 0);
    EXPECT_GT(lo_send(to, "/fx/glitch", "f", 0.75f), 0);
    EXPECT_GT(lo_send(to, "/fx/look", "i", 2), 0);
    // A message without arguments arrives as a press. Sent last, it also serves as the end marker
    // for receiveUntil.
    EXPECT_GT(lo_send(to, "/fx/next", ""), 0);
    lo_address_free(to);

    const std::vector<Message> got = receiveUntil(queue, Source::osc("/fx/next"));
    // Five messages were sent; the one with two floats and the one with a string are dropped,
    // which leaves three.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].source, Source::osc("/fx/glitch"));
    EXPECT_EQ(got[0].action, Action::Position);
    EXPECT_EQ(got[1].action, Action::Units);
    EXPECT_EQ(got[2].source, Source::osc("/fx/next"));
    EXPECT_EQ(got[2].action, Action::Press);
    // The wake callback runs once for each message that enters the queue, so the two dropped ones
    // do not count.
    EXPECT_EQ(woken, 3);

    ParamModel model = makeModel();
    ControlMap map;
    for (const auto& [param, address] : {std::pair{"Glitch", "/fx/glitch"}, std::pair{"Look", "/fx/look"}}) {
        ASSERT_TRUE(map.arm(*model.find(param)));
        // The press is used up by learning and moves nothing. A mapping is matched by its source
        // alone, so an address learned from a press later takes positions and units too.
        map.handle(Message{Source::osc(address), Action::Press, 0.0}, model);
    }
    for (const Message& m : got) map.handle(m, model);
    // The float 0.75 is a position, while the integer 2 is an option index and picks Heat. The
    // message from /fx/next has no mapping and changes nothing.
    EXPECT_EQ(model.value(0), 0.75f);
    EXPECT_EQ(model.value(1), 2.0f);
}

TEST(StudioOscInput, ATakenPortIsReportedWithItsNumber) {
    MessageQueue queue;
    studio::control::OscInput first(queue), second(queue);
    std::string error;
    ASSERT_TRUE(first.start(0, error)) << error;
    const std::string port = std::to_string(first.port());
    EXPECT_FALSE(second.start(first.port(), error));
    EXPECT_FALSE(second.running());
    EXPECT_NE(error.find("UDP port " + port), std::string::npos) << error;
    // UDP port numbers end at 65535, so this one is refused, and the message must still name the
    // number asked for.
    EXPECT_FALSE(second.start(70000, error));
    EXPECT_NE(error.find("70000"), std::string::npos) << error;
}

TEST(StudioMidiInput, AMissingSequencerIsSaidOnce) {
    if (studio::control::MidiInput::sequencerPresent()) GTEST_SKIP() << "this machine has an ALSA sequencer";
    MessageQueue queue;
    studio::control::MidiInput midi(queue);
    const std::vector<std::string> first = midi.open();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NE(first[0].find("no ALSA sequencer"), std::string::npos) << first[0];
    // A second open() stays silent, so a caller that tries again does not repeat the same message.
    EXPECT_TRUE(midi.open().empty());
    EXPECT_TRUE(midi.openPorts().empty());
}

TEST(StudioMidiInput, AVirtualControllerReachesTheQueue) {
    if (!studio::control::MidiInput::sequencerPresent())
        GTEST_SKIP() << "no ALSA sequencer on this machine (no /dev/snd/seq): MIDI is covered by injected messages";
    const std::string name = "sentrylume-test-" + std::to_string(::getpid());
    RtMidiOut out(RtMidi::LINUX_ALSA, name);
    // The virtual port has to exist before midi.open() looks for ports, and the process id in its
    // name keeps test runs at the same time apart.
    out.openVirtualPort(name);
    MessageQueue queue;
    studio::control::MidiInput midi(queue);
    const std::vector<std::string> told = midi.open(name);
    ASSERT_EQ(midi.openPorts().size(), 1u) << (told.empty() ? "" : told.front());
    // Opening again finds nothing new.
    EXPECT_TRUE(midi.open(name).empty());

    // The low four bits of the status byte are the channel counted from 0, so 0xB2 and 0x92 both
    // mean channel 3. The controller level 127 becomes 127 / 127 = 1.0.
    for (const std::vector<unsigned char>& bytes :
         {std::vector<unsigned char>{0xB2, 21, 127}, std::vector<unsigned char>{0xF8},  // clock: not for mappings
          std::vector<unsigned char>{0x92, 60, 90}})
        out.sendMessage(&bytes);
    // The note is sent after the clock byte, so once it has arrived, a missing clock message was
    // left out and is not merely late.
    const std::vector<Message> got = receiveUntil(queue, Source::note(3, 60));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].source, Source::cc(3, 21));
    EXPECT_EQ(got[0].value, 1.0);
    EXPECT_EQ(got[1].source, Source::note(3, 60));
    EXPECT_EQ(got[1].action, Action::Press);
}

}  // namespace
