// Writes one fixture video (or a sound-only file) from the command line.
#include "fixture_video.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void usage()
{
    std::fputs("usage: fw_make_video OUTPUT [--size WxH] [--rate NUM/DEN] [--frames N]\n"
               "                     [--codec ffv1|raw|mpeg4|h264|mjpeg|mpeg1|mpeg2] [--gop N] [--bframes N]\n"
               "                     [--keyframes closed|open-gop|intra-refresh] [--container avi|mkv|mp4|raw|ps]\n"
               "       fw_make_video OUTPUT --sound SECONDS   (.wav: PCM, .mka: AAC)\n"
               "       fw_make_video OUTPUT --cut-from VIDEO --fraction F\n"
               "       fw_make_video OUTPUT --flip-from VIDEO --bits N [--seed S]\n",
               stderr);
}

// Matches the whole word, case included. On an unknown word it returns false and leaves `c` as it
// was, so the caller has to look at the result.
bool parseCodec(const std::string& s, fw::fixtures::Codec& c)
{
    using fw::fixtures::Codec;
    if (s == "ffv1") c = Codec::Ffv1;
    else if (s == "raw") c = Codec::RawBgr24;
    else if (s == "mpeg4") c = Codec::Mpeg4;
    else if (s == "h264") c = Codec::H264;
    else if (s == "mjpeg") c = Codec::Mjpeg;
    else if (s == "mpeg1") c = Codec::Mpeg1;
    else if (s == "mpeg2") c = Codec::Mpeg2;
    else return false;
    return true;
}

// Here "raw" means a stream without a container, while for `parseCodec` the same word means
// uncompressed pictures. The two options are set independently, and whether codec and container
// fit is left to `writeVideo`.
bool parseContainer(const std::string& s, fw::fixtures::Container& c)
{
    using fw::fixtures::Container;
    if (s == "avi") c = Container::Avi;
    else if (s == "mkv") c = Container::Mkv;
    else if (s == "mp4") c = Container::Mp4;
    else if (s == "raw") c = Container::RawStream;
    else if (s == "ps") c = Container::MpegPs;
    else return false;
    return true;
}

bool parseKeyFrames(const std::string& s, fw::fixtures::KeyFrames& k)
{
    using fw::fixtures::KeyFrames;
    if (s == "closed") k = KeyFrames::Closed;
    else if (s == "open-gop") k = KeyFrames::OpenGop;
    else if (s == "intra-refresh") k = KeyFrames::IntraRefresh;
    else return false;
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // The output name has to come first: with "--frames 10 out.mkv" the leading dash ends the run
    // here, before any option is read.
    if (argc < 2 || argv[1][0] == '-') {
        usage();
        return 2;
    }
    const std::string output = argv[1];
    fw::fixtures::VideoPlan plan;
    // -1 stands for "not given", because 0 is a length that --sound accepts. `fraction` follows
    // the same rule, while `bits` can use 0, since --bits takes only positive numbers.
    double soundSeconds = -1;
    std::string cutFrom, flipFrom;
    double fraction = -1;
    int bits = 0;
    unsigned seed = 1;
    for (int i = 2; i < argc; ++i) {
        const std::string opt = argv[i];
        // Every option takes a value, so an option left alone at the end is an error, whatever its
        // name.
        if (i + 1 >= argc) {
            usage();
            return 2;
        }
        // Steps over the value as well, so the loop moves on by two arguments. A value may begin
        // with a dash.
        const char* v = argv[++i];
        bool ok = true;
        // The count from sscanf shows whether both halves were read: "160x120" gives 2 and passes,
        // "160" gives 1 and is refused. A whole rate likewise needs its denominator, as in 25/1.
        if (opt == "--size") ok = std::sscanf(v, "%dx%d", &plan.width, &plan.height) == 2;
        else if (opt == "--rate") ok = std::sscanf(v, "%d/%d", &plan.rateNum, &plan.rateDen) == 2;
        else if (opt == "--frames") ok = std::sscanf(v, "%d", &plan.frames) == 1;
        else if (opt == "--gop") ok = std::sscanf(v, "%d", &plan.gop) == 1;
        else if (opt == "--bframes") ok = std::sscanf(v, "%d", &plan.bFrames) == 1;
        else if (opt == "--codec") ok = parseCodec(v, plan.codec);
        else if (opt == "--container") ok = parseContainer(v, plan.container);
        else if (opt == "--keyframes") ok = parseKeyFrames(v, plan.keyFrames);
        else if (opt == "--sound") ok = std::sscanf(v, "%lf", &soundSeconds) == 1 && soundSeconds >= 0;
        else if (opt == "--cut-from") cutFrom = v;
        else if (opt == "--fraction") ok = std::sscanf(v, "%lf", &fraction) == 1 && fraction >= 0 && fraction <= 1;
        else if (opt == "--flip-from") flipFrom = v;
        else if (opt == "--bits") ok = std::sscanf(v, "%d", &bits) == 1 && bits > 0;
        else if (opt == "--seed") ok = std::sscanf(v, "%u", &seed) == 1;
        else ok = false;
        if (!ok) {
            std::fprintf(stderr, "bad option %s %s\n", opt.c_str(), v);
            usage();
            return 2;
        }
    }
    // Checked only after the loop, so that --fraction may stand before or after --cut-from, and
    // --bits before or after --flip-from.
    if ((!cutFrom.empty() && fraction < 0) || (!flipFrom.empty() && bits <= 0)) {
        usage();
        return 2;
    }
    // The first match wins: cut, flip, sound, then a video from the plan. Options belonging to
    // another mode are still parsed, but have no effect on the result.
    const fw::Status s = !cutFrom.empty()    ? fw::fixtures::writeCutCopy(cutFrom, output, fraction)
        : !flipFrom.empty()                  ? fw::fixtures::writeFlippedCopy(flipFrom, output, bits, seed)
        : soundSeconds >= 0                  ? fw::fixtures::writeSoundOnly(output, soundSeconds)
                                             : fw::fixtures::writeVideo(output, plan);
    // A failed write exits with 1, a bad command line with 2, so scripts can tell them apart.
    if (!s) {
        std::fprintf(stderr, "%s\n", s.error().c_str());
        return 1;
    }
    return 0;
}
