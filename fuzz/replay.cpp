// A fuzz target as an ordinary program, built with any compiler and without libFuzzer: it runs
// the target once on the empty input, as libFuzzer starts, and then on each file named and each
// file of each folder named (in name order, hidden files left out). A target that finds a rule
// broken aborts, as under the fuzzer; the last input named on standard error is the one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

namespace fs = std::filesystem;

// The inputs an argument names; false when it names nothing, so that a mistyped folder fails
// instead of passing on no input.
bool Collect(const fs::path &named, std::vector<fs::path> &inputs)
{
    std::error_code error;
    if (fs::is_regular_file(named, error)) {
        inputs.push_back(named);
        return true;
    }
    if (!fs::is_directory(named, error))
        return false;
    std::vector<fs::path> found;
    for (const fs::directory_entry &entry : fs::directory_iterator(named, error)) {
        if (entry.is_regular_file(error) && entry.path().filename().string().front() != '.')
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    inputs.insert(inputs.end(), found.begin(), found.end());
    return !error;
}

// Runs the target on a copy of exactly the input's bytes, as libFuzzer does, so that the
// sanitizers catch a read past its end.
void Run(const std::vector<char> &bytes)
{
    const std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    LLVMFuzzerTestOneInput(copy.get(), bytes.size());
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        if (!Collect(argv[i], inputs)) {
            std::fprintf(stderr, "replay: %s is no input file or folder\n", argv[i]);
            return 2;
        }
    }
    std::fprintf(stderr, "replay: the empty input\n");
    Run({});
    for (const fs::path &input : inputs) {
        std::fprintf(stderr, "replay: %s\n", input.c_str());
        std::ifstream file(input, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (!file.good() && !file.eof()) {
            std::fprintf(stderr, "replay: %s cannot be read\n", input.c_str());
            return 2;
        }
        Run(bytes);
    }
    std::printf("replay: %zu inputs and the empty one ran clean\n", inputs.size());
    return 0;
}
