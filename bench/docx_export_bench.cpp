// A Word export at the size limit as it arrives from the page: a 100 MiB `docxBytes` JSON array
// taken through CommandArguments and written through export_docx_file. Prints time and peak
// memory beside two floors: simdjson's DOM reading the same array, and a plain write + fsync.
// Each run is a child process, so each peak is that run's own (the JSON text included).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "documents/export_to_file.hpp"
#include "shell/command_arguments.hpp"

namespace {

using quillmere::documents::MAX_EXPORT_BYTES;

std::string docx_bytes_payload(const std::string& file_path, std::size_t count) {
  std::mt19937 random(42);
  std::string json = R"({"filePath":")" + file_path + R"(","docxBytes":[)";
  json.reserve(count * 4 + json.size() + simdjson::SIMDJSON_PADDING + 8);
  for (std::size_t i = 0; i < count; ++i) {
    if (i) json += ',';
    json += std::to_string(random() & 0xff);
  }
  json += "]}";
  return json;
}

// Runs `body` in a child and prints its wall time and the child's peak resident memory.
void measure(const char* name, const std::function<bool()>& body) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = body();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%-34s %8.1f ms %8.1f MiB peak%s\n", name, elapsed.count() * 1e3, usage.ru_maxrss / 1024.0,
                ok ? "" : "  FAILED");
    std::fflush(stdout);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/tmp";
  const std::string target = folder + "/docx_export_bench.docx";
  // Moved, not copied: the text keeps the spare capacity that lets the parser read it in place.
  const quillmere::framework::CommandPayload payload{quillmere::framework::CommandPayload::Kind::json,
                                                     docx_bytes_payload(target, MAX_EXPORT_BYTES)};
  const std::string& payload_text = payload.data;
  std::printf("docxBytes JSON text: %.1f MiB for %.1f MiB of bytes\n", payload_text.size() / 1048576.0,
              MAX_EXPORT_BYTES / 1048576.0);
  std::fflush(stdout);

  measure("decode (CommandArguments)", [&] {
    quillmere::shell::CommandArguments args("export_docx_file", payload);
    return args.byte_list("docxBytes").ok();
  });
  measure("decode + export_docx_file", [&] {
    quillmere::shell::CommandArguments args("export_docx_file", payload);
    auto file_path = args.text("filePath");
    auto bytes = args.byte_list("docxBytes");
    return file_path && bytes && quillmere::documents::export_docx_file(std::string(file_path.value()),
                                                                       std::move(bytes).value());
  });
  measure("floor: simdjson DOM array", [&] {
    simdjson::dom::parser parser;
    simdjson::dom::element document;
    if (parser.parse(payload_text).get(document)) return false;
    std::vector<std::uint8_t> bytes;
    for (auto element : document["docxBytes"].get_array()) bytes.push_back(static_cast<std::uint8_t>(int64_t(element)));
    return bytes.size() == MAX_EXPORT_BYTES;
  });
  measure("floor: write + fsync of the bytes", [&] {
    const std::string bytes(MAX_EXPORT_BYTES, 'x');
    const int file = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool ok = file >= 0 && ::write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                    ::fsync(file) == 0;
    if (file >= 0) ::close(file);
    return ok;
  });
  ::unlink(target.c_str());
  return 0;
}
