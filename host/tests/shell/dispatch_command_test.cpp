/*
 * Tests dispatch_command, which routes a command name and payload to its handler, and
 * CommandArguments, which reads named arguments from a JSON payload or from members sent beside
 * it. The fixture adds a watcher state and an opened-file state to a fresh AppCore. Each call
 * builds a CommandReply whose callback copies the reply kind and text into a shared Answer. The
 * tests cover exact name matching, argument error messages, reply forms (plain text, compact JSON
 * or length-prefixed members), reading and exporting files, and one command that answers from
 * another thread.
 */
#include <gtest/gtest.h>
#include <simdjson.h>

#include <filesystem>
#include <fstream>
#include <vector>
#include <future>
#include <thread>

#include "documents/opened_file_state.hpp"
#include "documents/watcher_control.hpp"
#include "framework/app_core.hpp"
#include "framework/main_window.hpp"
#include "shell/command_arguments.hpp"
#include "shell/command_reply.hpp"
#include "shell/dispatch_command.hpp"
#include "util/json_writer.hpp"

namespace quillmere::shell {
namespace {

using framework::CommandPayload;

// Filled in by the reply callback. answered stays false when no handler replied.
struct Answer {
  bool answered = false;
  bool ok = false;
  bool is_text = false;  // a string value as its own text, not JSON
  std::string text;
  framework::ReplyKind kind = framework::ReplyKind::refusal;
};

class DispatchCommand : public ::testing::Test {
 protected:
  // Adding the fixture's own state objects lets tests lock and edit them and then see how handlers
  // read or change them.
  DispatchCommand() : core_(std::make_shared<framework::AppCore>()) {
    core_->states.add(watcher_);
    core_->states.add(opened_);
  }

  // Dispatches and returns how the call was answered; `served` tells whether the name was known.
  Answer call(const std::string& name, const std::string& json, bool* served = nullptr) {
    CommandPayload payload{CommandPayload::Kind::json, json};
    return call_with(name, payload, served);
  }

  Answer call_with(const std::string& name, CommandPayload payload, bool* served = nullptr) {
    // Held by shared pointer so the callback, which is copied into the reply, writes to the same
    // Answer that call_with returns.
    auto answer = std::make_shared<Answer>();
    // ok is any kind except refusal; is_text is set only for the text kind.
    framework::CommandReply reply([answer](framework::ReplyKind kind, std::string text) {
      *answer = {true, kind != framework::ReplyKind::refusal, kind == framework::ReplyKind::text, std::move(text), kind};
    });
    // The return value tells whether the name was known; unknown names get no reply at all.
    const bool known = dispatch_command({name, std::move(payload), reply, framework::HostAppHandle(core_)});
    if (served) *served = known;
    return *answer;
  }

  std::shared_ptr<framework::AppCore> core_;
  std::shared_ptr<documents::WatcherControl> watcher_ = std::make_shared<documents::WatcherControl>();
  std::shared_ptr<documents::OpenedFileState> opened_ = std::make_shared<documents::OpenedFileState>();
};

TEST_F(DispatchCommand, names_are_matched_exactly_and_unknown_ones_are_left_to_the_framework) {
  // Matching is exact: a changed case, a trailing space, the empty name and an unlisted command
  // are all unknown.
  for (const char* name : {"Parse_markdown", "get_opened_file ", "", "GET_OPENED_FILE", "hello"}) {
    SCOPED_TRACE(name);
    bool served = true;
    Answer answer = call(name, "{}", &served);
    EXPECT_FALSE(served);
    EXPECT_FALSE(answer.answered);
  }
}

// Each command reads its keys in its own order and the first failure is reported. A payload that
// is not an object lacks every key. Null is a type error. A key with a NUL and more text after it
// does not match the shorter name.
TEST_F(DispatchCommand, argument_failures_name_the_first_failing_key_in_table_order) {
  struct Case {
    const char* name;
    std::string command;
    std::string payload;
    std::string expected;
  };
  const Case cases[] = {
      {"missing second key", "save_markdown_file", R"({"filePath":"/tmp/x.md"})",
       "invalid args `markdownContent` for command `save_markdown_file`: command save_markdown_file missing required "
       "key markdownContent"},
      {"empty object names the first key", "save_markdown_file", "{}",
       "invalid args `filePath` for command `save_markdown_file`: command save_markdown_file missing required key "
       "filePath"},
      {"payload that is no object lacks every key", "read_file_content", "[1,2]",
       "invalid args `filePath` for command `read_file_content`: command read_file_content missing required key "
       "filePath"},
      {"null is a type mismatch, not a missing key", "read_file_content", R"({"filePath":null})",
       "invalid args `filePath` for command `read_file_content`: invalid type: null, expected a string"},
      {"number", "read_file_content", R"({"filePath":5})",
       "invalid args `filePath` for command `read_file_content`: invalid type: integer `5`, expected a string"},
      {"boolean", "greet", R"({"name":true})",
       "invalid args `name` for command `greet`: invalid type: boolean `true`, expected a string"},
      {"object", "start_watching_file", R"({"filePath":{}})",
       "invalid args `filePath` for command `start_watching_file`: invalid type: map, expected a string"},
      {"a key is matched whole, past a NUL", "read_file_content", R"({"filePath\u0000junk":"/tmp/a.md"})",
       "invalid args `filePath` for command `read_file_content`: command read_file_content missing required key "
       "filePath"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool served = false;
    Answer answer = call(c.command, c.payload, &served);
    EXPECT_TRUE(served);
    EXPECT_TRUE(answer.answered);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, c.expected);
  }
}

TEST_F(DispatchCommand, a_byte_body_fails_every_key_read_argument) {
  // A bytes payload carries no keys, so any command that reads a key fails on its first key.
  Answer answer = call_with("read_file_content", {CommandPayload::Kind::bytes, "abc"});
  EXPECT_EQ(answer.text,
            "invalid args `filePath` for command `read_file_content`: command read_file_content expected a value for "
            "key filePath but the IPC call used a bytes payload");
}

TEST_F(DispatchCommand, commands_without_arguments_succeed_whatever_the_payload_holds) {
  // These commands read no key, so any JSON or byte payload succeeds.
  for (const char* command : {"get_opened_file", "stop_watching_file", "get_launch_args"}) {
    for (CommandPayload payload : {CommandPayload{CommandPayload::Kind::json, "{}"},
                                   CommandPayload{CommandPayload::Kind::json, "null"},
                                   CommandPayload{CommandPayload::Kind::json, R"({"filePath":3,"x":[1]})"},
                                   CommandPayload{CommandPayload::Kind::bytes, "\x01\x02"}}) {
      SCOPED_TRACE(std::string(command) + " " + payload.data);
      Answer answer = call_with(command, payload);
      EXPECT_TRUE(answer.ok);
    }
  }
}

TEST_F(DispatchCommand, replies_are_compact_json_or_a_string_as_its_own_text) {
  // A path that is valid UTF-8 comes back as its own text, without JSON quoting or escapes.
  opened_->lock()->path = "/tmp/a \"quoted\" 文档.md";
  Answer opened = call("get_opened_file", "{}");
  EXPECT_TRUE(opened.is_text);
  EXPECT_EQ(opened.text, "/tmp/a \"quoted\" 文档.md");
  // The second call gives null, so reading the opened path also clears it.
  EXPECT_EQ(call("get_opened_file", "{}").text, "null");
  // A name in another encoding goes as JSON, whose writer mends it, so the page never gets bytes
  // it cannot decode as they were.
  opened_->lock()->path = "/tmp/caf\xe9.md";
  Answer mended = call("get_opened_file", "{}");
  EXPECT_FALSE(mended.is_text);
  // The byte 0xE9 alone is not UTF-8. It becomes U+FFFD, encoded as EF BF BD, inside JSON quotes.
  EXPECT_EQ(mended.text, "\"/tmp/caf\xEF\xBF\xBD.md\"");
  EXPECT_EQ(call("stop_watching_file", "{}").text, "null");

  Answer launch = call("get_launch_args", "{}");
  simdjson::dom::parser parser;
  simdjson::dom::array arguments;
  // get returns an error code, which is false on success, so the reply must parse as a JSON array.
  ASSERT_FALSE(parser.parse(launch.text).get(arguments));
  EXPECT_GE(arguments.size(), 1u);

  Answer greeting = call("greet", R"({"name":"Ada \u00e9","extra":1})");
  EXPECT_TRUE(greeting.ok);
  EXPECT_NE(greeting.text.find("Ada é"), std::string::npos);
}

TEST_F(DispatchCommand, read_file_content_validates_then_reads_the_canonical_path) {
  // The process id in the folder name keeps concurrent runs apart.
  const auto folder = std::filesystem::temp_directory_path() / ("dispatch-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "notes.md") << "# Title\n";
  std::ofstream(folder / "notes.txt") << "plain";

  Answer read = call("read_file_content", R"({"filePath":")" + (folder / "notes.md").string() + R"("})");
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(read.text, "# Title\n");

  // A .txt path is refused by validation, and the refusal carries a message.
  Answer refused = call("read_file_content", R"({"filePath":")" + (folder / "notes.txt").string() + R"("})");
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(refused.text.empty());
  std::filesystem::remove_all(folder);
}

// The reply's fields as the page reads them: the JSON text, then each member's key and text.
std::vector<std::string> member_fields(const std::string& body) {
  std::vector<std::string> fields;
  // The loop stops when fewer than four bytes remain. If a size runs past the end, substr takes
  // what is left and the next check ends the loop.
  for (size_t at = 0; at + 4 <= body.size();) {
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(body[at + i])); };
    // For example, bytes 05 00 00 00 give size 5.
    const uint32_t size = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    fields.push_back(body.substr(at + 4, size));
    at += 4 + size;
  }
  return fields;
}

TEST_F(DispatchCommand, read_markdown_document_replies_with_exactly_raw_then_html) {
  const auto folder = std::filesystem::temp_directory_path() / ("dispatch-render-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // A byte-order mark, CRLF, a quote, a backslash and a control byte, all of which JSON would have
  // to escape.
  const std::string text = "\xEF\xBB\xBF# T\r\n\r\n\"q\" \\ \x01\n";
  std::ofstream(folder / "doc.md", std::ios::binary) << text;
  const std::string payload = R"({"filePath":")" + (folder / "doc.md").string() + R"("})";

  // Both texts travel as their own UTF-8, neither escaped nor parsed.
  Answer document = call("read_markdown_document", payload);
  ASSERT_TRUE(document.ok) << document.text;
  EXPECT_EQ(document.kind, framework::ReplyKind::members);
  const std::vector<std::string> fields = member_fields(document.text);
  // Five fields: the JSON part "{}", then the key and text for raw and for html.
  ASSERT_EQ(fields.size(), 5u);
  EXPECT_EQ(fields[0], "{}");
  EXPECT_EQ(fields[1], "raw");
  EXPECT_EQ(fields[2], text);
  EXPECT_EQ(fields[3], "html");
  const std::string html = fields[4];
  // The heading comes first, and the quotes are escaped as HTML entities, while the backslash and
  // the control byte are kept.
  EXPECT_EQ(html.rfind("<h1>T</h1>\n<p>&quot;q&quot; \\ \x01</p>", 0), 0u) << html;

  // Text that is not UTF-8 goes as JSON, mended, in the same member order.
  const ReplyValue mended = reply_markdown_document("caf\xe9", "<p>x</p>").value();
  EXPECT_TRUE(mended.members.empty());
  EXPECT_EQ(mended.body, "{\"raw\":\"caf\xEF\xBF\xBD\",\"html\":\"<p>x</p>\"}");

  Answer html_only = call("read_markdown_file", payload);
  ASSERT_TRUE(html_only.ok);
  // read_markdown_file replies with the same HTML as the document's html member.
  EXPECT_EQ(html_only.text, html);

  Answer parsed = call("parse_markdown", R"({"markdownContent":"~~x~~"})");
  EXPECT_TRUE(parsed.is_text);
  // Strike-through is rendered, and the reply is plain text.
  EXPECT_EQ(parsed.text, "<p><del>x</del></p>\n");

  for (const char* command : {"read_markdown_document", "read_markdown_file"}) {
    Answer refused = call(command, R"({"filePath":")" + (folder / "missing.md").string() + R"("})");
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.text.empty());
  }
  // A wrong key name is reported as the missing required key.
  EXPECT_EQ(call("parse_markdown", R"({"filePath":"x"})").text,
            "invalid args `markdownContent` for command `parse_markdown`: command parse_markdown missing required key "
            "markdownContent");
  std::filesystem::remove_all(folder);
}

TEST_F(DispatchCommand, a_failed_argument_leaves_the_self_save_record_untouched) {
  // Only filePath is given, so argument reading fails before anything is written. No file appears
  // and no pending save path is recorded.
  Answer answer = call("save_markdown_file", R"({"filePath":"/tmp/never-written.md"})");
  EXPECT_FALSE(answer.ok);
  EXPECT_FALSE(std::filesystem::exists("/tmp/never-written.md"));
  EXPECT_FALSE(watcher_->lock()->pending_save_path.has_value());
}

TEST_F(DispatchCommand, export_commands_take_their_arguments_in_table_order) {
  struct Case {
    std::string command;
    std::string payload;
    std::string expected;
  };
  // The first four cases fail in argument reading, in each command's key order. The last two pass
  // argument reading and are refused by the handlers, whose messages do not use the argument-error
  // form.
  const Case cases[] = {
      {"export_html_file", "{}",
       "invalid args `filePath` for command `export_html_file`: command export_html_file missing required key filePath"},
      {"export_docx_file", R"({"filePath":"/tmp/x.docx","docxBytes":[1,256]})",
       "invalid args `docxBytes` for command `export_docx_file`: invalid value: integer `256`, expected u8"},
      {"export_html", R"({"content":""})",
       "invalid args `title` for command `export_html`: command export_html missing required key title"},
      {"open_external_url", R"({"url":null})",
       "invalid args `url` for command `open_external_url`: invalid type: null, expected a string"},
      {"export_docx_file", R"({"filePath":"relative.docx","docxBytes":[]})", "导出内容为空或过大"},
      {"open_external_url", R"j({"url":"javascript:alert(1)"})j", "仅支持在浏览器中打开 HTTP 或 HTTPS 链接。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.payload);
    Answer answer = call(c.command, c.payload);
    EXPECT_TRUE(answer.answered);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, c.expected);
  }
}

TEST_F(DispatchCommand, exports_reply_null_or_the_document) {
  const auto folder = std::filesystem::temp_directory_path() / ("dispatch-export-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string target = (folder / "Report.DOCX").string();
  // The extension check ignores case here, and bytes 0 and 255 are written exactly.
  EXPECT_EQ(call("export_docx_file", R"({"docxBytes":[80,75,0,255],"filePath":")" + target + R"("})").text, "null");
  std::ifstream written(target, std::ios::binary);
  // The explicit length 4 is needed because the literal holds a NUL.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), std::string("PK\x00\xff", 4));
  std::filesystem::remove_all(folder);

  // export_html returns a whole HTML document. The title's quotes appear unescaped inside the
  // title element.
  Answer document = call("export_html", R"({"content":"<p>x</p>","title":"a \"b\""})");
  EXPECT_TRUE(document.ok);
  const std::string& html = document.text;
  EXPECT_NE(html.find("<title>a \"b\"</title>"), std::string_view::npos);
  EXPECT_NE(html.find("<body>\n<p>x</p>\n</body>"), std::string_view::npos);
}

TEST_F(DispatchCommand, save_temp_html_and_open_answers_from_its_task) {
  // This command answers from a task on another thread, so the test waits on a promise, for at
  // most ten seconds, instead of reading an Answer at once.
  std::promise<std::pair<std::string, std::thread::id>> answered;
  framework::CommandReply reply([&answered](framework::ReplyKind, std::string text) {
    answered.set_value({std::move(text), std::this_thread::get_id()});
  });
  const bool served = dispatch_command({"save_temp_html_and_open", {CommandPayload::Kind::json, R"({"html":"x"})"},
                                        reply, framework::HostAppHandle(core_)});
  EXPECT_TRUE(served);
  auto result = answered.get_future();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto [text, thread] = result.get();
  // The payload used the key html, so the handler reports htmlContent as missing.
  EXPECT_EQ(text,
            "invalid args `htmlContent` for command `save_temp_html_and_open`: command save_temp_html_and_open "
            "missing required key htmlContent");
  EXPECT_NE(thread, std::this_thread::get_id());
}

TEST(CommandArguments, byte_lists_take_integers_from_0_to_255_only) {
  struct Case {
    const char* payload;
    bool ok;
    std::string reason;
  };
  // Only JSON integers from 0 to 255 are accepted. Floats are refused even when their value is
  // whole, and so are strings, null and a string in place of the list. An integer too large for 64
  // bits is still reported as an integer.
  const Case cases[] = {
      {R"({"docxBytes":[0,255]})", true, ""},
      {R"({"docxBytes":[]})", true, ""},
      {R"({"docxBytes":[256]})", false, "invalid value: integer `256`, expected u8"},
      {R"({"docxBytes":[-1]})", false, "invalid value: integer `-1`, expected u8"},
      {R"({"docxBytes":[1.5]})", false, "invalid type: floating point `1.5`, expected u8"},
      {R"({"docxBytes":[1.0]})", false, "invalid type: floating point `1.0`, expected u8"},
      {R"({"docxBytes":[1e2]})", false, "invalid type: floating point `1e2`, expected u8"},
      {R"({"docxBytes":["a"]})", false, "invalid type: string \"a\", expected u8"},
      {R"({"docxBytes":[null]})", false, "invalid type: null, expected u8"},
      {R"({"docxBytes":"AAEC"})", false, "invalid type: string \"AAEC\", expected a sequence"},
      {R"({"docxBytes":[1,2,99999999999999999999]})", false, "invalid value: integer `99999999999999999999`, expected u8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    const CommandPayload args_payload{CommandPayload::Kind::json, c.payload};
    CommandArguments args("export_docx_file", args_payload);
    auto bytes = args.byte_list("docxBytes");
    EXPECT_EQ(bytes.ok(), c.ok);
    if (!c.ok) EXPECT_EQ(bytes.error(), "invalid args `docxBytes` for command `export_docx_file`: " + c.reason);
  }
  const CommandPayload args_payload{CommandPayload::Kind::json, R"({"docxBytes":[0,255]})"};
  CommandArguments args("export_docx_file", args_payload);
  // Read back from an accepted list.
  EXPECT_EQ(args.byte_list("docxBytes").value(), (std::vector<std::uint8_t>{0, 255}));
}

// A refused document once came back quoted whole, and the page showed a megabyte-long message.
// JSON text can carry a lone surrogate, which is no Unicode text, so a string holding one is
// refused as a value of the right type.
TEST(CommandArguments, a_refused_value_is_quoted_up_to_80_characters_then_an_ellipsis) {
  const std::string surrogate = "\\ud800";  // six characters as written
  std::string accents;
  for (int i = 0; i < 100; ++i) accents += "é";
  const std::string not_text = ", expected a string of Unicode text";
  struct Case {
    const char* name;
    std::string value;
    std::string reason;
  };
  // The limit counts characters. The surrogate escape counts as six, so 6 + 74 = 80 characters are
  // quoted whole, and a longer value keeps its first 80 followed by an ellipsis. With é, 74
  // characters take 148 bytes, hence substr(0, 148). Numbers are cut the same way, inside
  // backticks.
  const Case cases[] = {
      {"80 characters are quoted whole", "\"" + surrogate + std::string(74, 'a') + "\"",
       "invalid value: string \"" + surrogate + std::string(74, 'a') + "\"" + not_text},
      {"a megabyte is cut", "\"" + surrogate + std::string(1 << 20, 'a') + "\"",
       "invalid value: string \"" + surrogate + std::string(74, 'a') + "…\"" + not_text},
      {"characters, not bytes", "\"" + surrogate + accents + "\"",
       "invalid value: string \"" + surrogate + accents.substr(0, 148) + "…\"" + not_text},
      {"a long number", std::string(100, '9'), "invalid type: integer `" + std::string(80, '9') + "…`, expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandPayload payload{CommandPayload::Kind::json, R"({"markdownContent":)" + c.value + "}"};
    CommandArguments args("parse_markdown", payload);
    auto text = args.text("markdownContent");
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error(), "invalid args `markdownContent` for command `parse_markdown`: " + c.reason);
  }
}

// A long string may travel beside the JSON text as its own UTF-8: it must read, and be refused,
// exactly as the same string inside the JSON text.
TEST(CommandArguments, a_text_member_reads_and_is_refused_as_the_same_string_in_json) {
  std::string accents;
  for (int i = 0; i < 100; ++i) accents += "é";
  // The texts sit around the 80-character quoting limit and hold characters JSON must escape, so
  // any difference between the two paths would show up in the byte_list messages.
  const std::string texts[] = {
      "", "short", std::string(81, 'a'), std::string(80, 'a') + "\"", "\"quoted\" \\ \n\t\x01\x1f\x7f" + std::string(90, 'b'),
      accents, "漢字 \xF0\x9F\x98\x80 " + std::string(2000, 'c'),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 20));
    // json::string_value escapes the text into a JSON string literal, which becomes the in-JSON
    // copy.
    const CommandPayload in_json{CommandPayload::Kind::json, R"({"filePath":"/x","docxBytes":)" + json::string_value(text) + "}"};
    // The third field sends docxBytes as a member beside a JSON body that lacks that key.
    const CommandPayload beside{CommandPayload::Kind::json, R"({"filePath":"/x"})", {{"docxBytes", text}}};
    CommandArguments from_json("export_docx_file", in_json);
    CommandArguments from_member("export_docx_file", beside);
    EXPECT_EQ(from_member.text("docxBytes").value(), text);
    // byte_list refuses a string and quotes it, and the quotes must be the same from either path.
    EXPECT_EQ(from_member.byte_list("docxBytes").error(), from_json.byte_list("docxBytes").error());
    EXPECT_EQ(from_member.text("filePath").value(), "/x");
  }
  // Ill-formed UTF-8 is refused with the JSON reader's own message.
  const std::string ill_formed = "caf\xe9";
  const CommandPayload from_json_payload{CommandPayload::Kind::json, "{\"markdownContent\":\"" + ill_formed + "\"}"};
  CommandArguments from_json("parse_markdown", from_json_payload);
  const CommandPayload from_member_payload{CommandPayload::Kind::json, "{}", {{"markdownContent", ill_formed}}};
  CommandArguments from_member("parse_markdown", from_member_payload);
  EXPECT_EQ(from_member.text("markdownContent").error(), from_json.text("markdownContent").error());
  // A byte body has no members, whatever travelled beside it.
  const CommandPayload bytes_payload{CommandPayload::Kind::bytes, "x", {{"markdownContent", "y"}}};
  CommandArguments bytes("parse_markdown", bytes_payload);
  EXPECT_FALSE(bytes.text("markdownContent").ok());
}

TEST(CommandArguments, malformed_or_huge_payloads_give_argument_failures) {
  // Truncated JSON, a non-UTF-8 body, empty text and a megabyte of nested brackets each give an
  // argument failure with the usual prefix.
  for (std::string payload : {std::string("{"), std::string(R"({"filePath":)"), std::string("\xff\xfe"),
                              std::string(), std::string(1 << 20, '[')}) {
    SCOPED_TRACE(payload.substr(0, 20));
    const CommandPayload args_payload{CommandPayload::Kind::json, payload};
    CommandArguments args("read_file_content", args_payload);
    auto text = args.text("filePath");
    EXPECT_FALSE(text.ok());
    EXPECT_EQ(text.error().rfind("invalid args `filePath` for command `read_file_content`: ", 0), 0u);
  }
  // A string of 50 << 20 = 52,428,800 bytes is still read whole.
  std::string big = R"({"filePath":")" + std::string(50 << 20, 'a') + R"("})";
  const CommandPayload args_payload{CommandPayload::Kind::json, big};
  CommandArguments args("read_file_content", args_payload);
  EXPECT_EQ(args.text("filePath").value().size(), 50u << 20);
}

}  // namespace
}  // namespace quillmere::shell
