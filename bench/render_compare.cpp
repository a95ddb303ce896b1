// Renders every factory tone and every demo song to raw float files, and compares two such renderings:
// the check that a change to the render path leaves the sound alone.
//
//   vexolin_render render DIR      writes DIR/tone_NN.f32 and DIR/demo_NN.f32 (interleaved stereo)
//   vexolin_render compare A B     largest difference per file, in dB of full scale, and the number of
//                                  samples that differ by more than -100 dBFS
//
// A tone's bit-depth reduction turns the least change of its input into a whole quantiser step where the
// signal sits on a step boundary, so each tone is also rendered without it (tone_NN_16bit.f32).
// The demo songs are rendered with the speaker stage off, whose float filters add rounding noise of their
// own; demo_00_speaker.f32 has it on. The host's block size is varied on purpose: 512, then odd pieces.
#include "arranger/Engine.h"
#include "content/Tones.h"
#include "sound/ToneSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

void save(const std::string& path, const std::vector<float>& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size() * sizeof(float)));
}

std::vector<float> load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    const auto bytes = std::size_t(in.tellg());
    std::vector<float> data(bytes / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size() * sizeof(float)));
    return data;
}

// A phrase that visits what a tone can do: chords and single notes over five octaves, notes with a length
// and held notes released by hand, a harmony slide, gaps of silence, then a mono line with glide.
std::vector<float> renderTone(const VX::ToneDef& tone)
{
    VX::ToneSynth synth(16);
    synth.setTone(tone);
    synth.prepare(kRate);
    std::vector<float> out;
    std::vector<float> l(4096), r(4096);
    const int pieces[] = { 512, 1, 97, 4096, 13, 700 };
    int piece = 0;
    auto render = [&](int n) {
        while (n > 0)
        {
            const int m = std::min(n, pieces[piece++ % 6]);
            std::fill(l.begin(), l.begin() + m, 0.0f);
            std::fill(r.begin(), r.begin() + m, 0.0f);
            synth.process(l.data(), r.data(), m, 0.12f);
            for (int k = 0; k < m; ++k)
            {
                out.push_back(l[std::size_t(k)]);
                out.push_back(r[std::size_t(k)]);
            }
            n -= m;
        }
    };
    auto release = [&synth](int note) {
        for (auto& v : synth.voices)
            if (v.active && v.note == note)
            {
                v.stage = VX::ToneSynth::kRelease;
                v.held = false;
            }
    };

    for (int note : { 48, 52, 55, 60 })
        synth.noteOn(note, 0.8f, -1);
    render(48000);
    for (int note : { 48, 52, 55, 60 })
        release(note);
    render(24000);
    for (int i = 0; i < 12; ++i)
    {
        synth.noteOn(36 + 5 * i, 0.5f + 0.04f * float(i), 6000 + 700 * i);
        render(9000);
    }
    render(48000); // silence
    synth.noteOn(72, 0.9f, -1);
    render(30000);
    for (auto& v : synth.voices)
        if (v.active && v.note == 72)
        {
            v.targetFreq = VX::ToneSynth::notePitch(74, tone.octave);
            v.slide = float(1.0 - std::exp(-1.0 / (0.025 * kRate)));
        }
    render(60000);
    release(72);
    render(30000);
    synth.noteOn(96, 1.0f, -1);
    render(150000); // a long note: vibrato and envelopes well settled
    release(96);
    render(40000);

    synth.mono = true;
    synth.glideTime = 0.05f;
    for (int i = 0; i < 8; ++i)
    {
        synth.noteOn(40 + 3 * (i % 5), 0.9f, 10000);
        render(12000);
    }
    render(40000);
    return out;
}

std::vector<float> renderDemo(int index, bool speaker)
{
    VX::EngineSettings s;
    s.speaker = speaker;
    auto e = std::make_unique<VX::Engine>();
    e->setSettings(s);
    e->prepare(kRate, 512);
    e->demoCommand(index);
    std::vector<float> out;
    std::vector<float> l(4096), r(4096);
    const int pieces[] = { 512, 512, 333, 4096, 1, 64 };
    int piece = 0;
    for (long blocks = 0; e->demoIndex == index && (e->running || e->demoNextCountdown < 0) && blocks < 200000;
         ++blocks)
    {
        const int m = std::min(512, pieces[piece++ % 6]);
        e->process(l.data(), r.data(), m);
        for (int k = 0; k < m; ++k)
        {
            out.push_back(l[std::size_t(k)]);
            out.push_back(r[std::size_t(k)]);
        }
    }
    return out;
}

std::string name(const char* kind, int index, const char* suffix = "")
{
    char text[64];
    std::snprintf(text, sizeof text, "%s_%02d%s.f32", kind, index, suffix);
    return text;
}

std::vector<std::string> allNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < int(VX::factoryTones().size()); ++i)
    {
        names.push_back(name("tone", i));
        names.push_back(name("tone", i, "_16bit"));
    }
    VX::Engine probe;
    probe.prepare(kRate, 512);
    for (int i = 0; i < int(probe.demos.size()); ++i)
        names.push_back(name("demo", i));
    names.push_back(name("demo", 0, "_speaker"));
    return names;
}

double dbfs(double v) { return v > 0.0 ? 20.0 * std::log10(v) : -999.0; }
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "render") == 0)
    {
        const std::string dir = argv[2];
        const auto& tones = VX::factoryTones();
        for (int i = 0; i < int(tones.size()); ++i)
        {
            VX::ToneDef tone = tones[std::size_t(i)];
            save(dir + "/" + name("tone", i), renderTone(tone));
            tone.bits = 16;
            save(dir + "/" + name("tone", i, "_16bit"), renderTone(tone));
        }
        VX::Engine probe;
        probe.prepare(kRate, 512);
        for (int i = 0; i < int(probe.demos.size()); ++i)
            save(dir + "/" + name("demo", i), renderDemo(i, false));
        save(dir + "/" + name("demo", 0, "_speaker"), renderDemo(0, true));
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "compare") == 0)
    {
        double worst = 0.0, worstUnquantised = 0.0;
        int failures = 0;
        for (const auto& file : allNames())
        {
            const auto a = load(std::string(argv[2]) + "/" + file);
            const auto b = load(std::string(argv[3]) + "/" + file);
            if (a.empty() || a.size() != b.size())
            {
                std::printf("%-24s lengths differ (%zu, %zu)\n", file.c_str(), a.size(), b.size());
                ++failures;
                continue;
            }
            double difference = 0.0, peak = 0.0;
            std::size_t at = 0, above = 0;
            for (std::size_t k = 0; k < a.size(); ++k)
            {
                const double d = std::fabs(double(a[k]) - double(b[k]));
                above += d > 1e-5 ? 1u : 0u;
                if (d > difference)
                {
                    difference = d;
                    at = k / 2;
                }
                peak = std::max(peak, double(std::fabs(a[k])));
            }
            std::printf("%-24s peak %6.1f dBFS  largest difference %7.1f dBFS at sample %8zu, %zu above -100\n",
                        file.c_str(), dbfs(peak), dbfs(difference), at, above);
            if (file.find("speaker") == std::string::npos)
                worst = std::max(worst, difference);
            if (file.find("_16bit") != std::string::npos)
                worstUnquantised = std::max(worstUnquantised, difference);
        }
        std::printf("largest difference, speaker off: %.1f dBFS; tones without bit-depth reduction: %.1f dBFS\n",
                    dbfs(worst), dbfs(worstUnquantised));
        return failures > 0 ? 1 : 0;
    }
    std::fprintf(stderr, "usage: %s render DIR | compare DIR_A DIR_B\n", argv[0]);
    return 2;
}
