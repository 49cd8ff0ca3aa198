#include "client_config/codex_config_text.h"

#include "base/text.h"
#include "base/toml.h"
#include "base/toml_statements.h"
#include "client_config/api_key_variable.h"

#include <set>

namespace helmwise {
namespace {

using Statements = std::vector<TomlStatement>;
using Name = std::vector<std::string>;
using enum TomlStatement::Kind;

// The markers tell a reader what is ours, and a model inside them from one set outside. Codex itself writes between
// them, so they decide nothing else.
constexpr std::string_view start_marker = "# >>> ZARV ROUTE MANAGED START >>>";
constexpr std::string_view end_marker = "# <<< ZARV ROUTE MANAGED END <<<";
/// These two stand before each line that is set aside: a top-level one, and one of a table.
constexpr std::string_view saved_key_mark = "# zarv-saved: ";
constexpr std::string_view saved_table_mark = "# zarv-saved-table: ";
/// Codex drops the comments above whatever it removes or replaces, so those lines stand once more in our provider.
constexpr std::string_view spare_mark = "# zarv-saved-spare: ";

/// A statement's name as it is written, without the table that it stands in.
Name as_written_name(const TomlStatement& statement) {
    const auto alone = split_toml_statements(statement.text);
    return alone.empty() ? Name{} : alone.front().name;
}

/// Also indented, with its spaces lost or with a note that the user has added to the line.
bool is_marker(const TomlStatement& statement, std::string_view marker) {
    const auto squeezed = [](std::string_view text) {
        auto words = to_ascii_lower(text);
        std::erase_if(words, [](char c) { return c == ' ' || c == '\t'; });
        return words;
    };
    return statement.kind == comment && squeezed(trim(statement.text)).starts_with(squeezed(marker));
}

bool is_marker(const TomlStatement& statement) {
    return is_marker(statement, start_marker) || is_marker(statement, end_marker);
}

/// The line that was set aside behind `mark`, also where a hand has indented the mark or lost one of its spaces.
std::optional<std::string_view> behind(std::string_view mark, const TomlStatement& statement) {
    if (statement.kind != comment)
        return std::nullopt;
    auto text = strip_start(statement.text, " \t");
    const auto name = strip_end(strip_start(mark, "# "), " ");
    if (!text.starts_with('#') || !(text = strip_start(text.substr(1), " \t")).starts_with(name))
        return std::nullopt;
    text.remove_prefix(name.size());
    return text.starts_with(' ') ? text.substr(1) : text;
}

bool selects_model(const TomlStatement& statement) {
    return !statement.name.empty() && is_one_of(statement.name[0], {"model", "model_provider"});
}

bool defines_our_provider(const TomlStatement& statement) {
    return statement.name.size() >= 2 && statement.name[0] == "model_providers" &&
           statement.name[1] == codex_provider_id;
}

bool is_in_our_way(const TomlStatement& statement) {
    return selects_model(statement) || defines_our_provider(statement);
}

/// Codex hands every command that it runs its own environment, the gateway key included, but what this names.
constexpr std::string_view command_environment = "shell_environment_policy";

/// A key of ours beside it would define the user's table a second time, which makes Codex refuse the file, or replace
/// or turn off a list of theirs. Dotted keys of other settings, as Codex itself writes them into our block, leave room.
bool leaves_no_room_for_ours(const TomlStatement& statement) {
    return !statement.name.empty() && statement.name[0] == command_environment &&
           (statement.kind == header || statement.name.size() == 1 ||
            is_one_of(statement.name[1], {"exclude", "filters"}));
}

/// Ours is a list of the key's variable alone, as a dotted key.
bool is_our_exclusion(const TomlStatement& statement) {
    if (statement.kind != assignment || statement.name != Name{std::string(command_environment), "exclude"})
        return false;
    const auto alone = parse_toml(statement.text);
    return alone && (*alone)[command_environment]["exclude"].compact() == fmt::format("[\"{}\"]", api_key_variable);
}

bool is_spare(const TomlStatement& statement) {
    return behind(spare_mark, statement).has_value();
}

bool has(const Statements& statements, TomlStatement::Kind kind, const Name& name) {
    return std::ranges::any_of(statements, [&](const auto& each) { return each.kind == kind && each.name == name; });
}

std::string text_of(const Statements& statements) {
    std::string text;
    for (const auto& statement : statements)
        text += statement.text;
    return text;
}

/// Lets the edits see a document without a byte-order mark whose every line is ended.
class Framing {
public:
    explicit Framing(std::string_view config)
        : bom_(config.starts_with(utf8_bom) ? utf8_bom : ""), line_break_(config.contains("\r\n") ? "\r\n" : "\n"),
          body_(without_bom(config)), last_line_open_(!body_.empty() && !body_.ends_with('\n')) {
        if (last_line_open_)
            body_ += line_break_;
    }

    const std::string& body() const { return body_; }
    std::string with_line_breaks(std::string_view text) const { return replace_all(text, "\n", line_break_); }

    Result<std::string> finish(std::string_view body) const {
        if (last_line_open_ && body.ends_with('\n'))
            body.remove_suffix(body.ends_with("\r\n") ? 2 : 1);
        auto config = bom_ + std::string(body);
        TRY(explain(parse_toml(config), "修改后的内容将无法读取：{}"));
        return config;
    }

private:
    std::string bom_;
    std::string line_break_;
    std::string body_;
    bool last_line_open_;
};

std::string commented_out(const TomlStatement& statement, std::string_view mark) {
    const auto lines = statement.text.substr(0, statement.text.size() - 1);
    return fmt::format("{}{}\n", mark, replace_all(lines, "\n", fmt::format("\n{}", mark)));
}

/// With the header of each table that loses a key, so that the copy is a document of its own.
std::string spare_copy_of(const Statements& statements) {
    std::string copy;
    std::string header_above;
    for (const auto& statement : statements) {
        if (statement.kind == header)
            header_above = is_in_our_way(statement) ? "" : commented_out(statement, spare_mark);
        if (is_in_our_way(statement))
            copy += std::exchange(header_above, "") + commented_out(statement, spare_mark);
    }
    return copy;
}

Statements statements_behind(std::string_view mark, const Statements& statements) {
    std::string text;
    for (const auto& statement : statements)
        if (const auto line = behind(mark, statement))
            text += *line;
    return split_toml_statements(text);
}

/// The marked comments of the top-level keys that only the spares still have.
std::string dropped_saved_keys(const Statements& statements, const Statements& spares) {
    const auto still_saved = statements_behind(saved_key_mark, statements);
    std::string text;
    for (const auto& spare : spares)
        if (!spare.in_table && !has(still_saved, assignment, spare.name))
            text += commented_out(spare, saved_key_mark);
    return text;
}

/// A missing table goes to the end, and a missing key after the spare before it, which keeps it in its table.
Statements fill_in_dropped_tables(Statements statements, const Statements& spares) {
    auto next = statements.begin();
    for (const auto& spare : spares) {
        auto place = std::ranges::find(statements, spare.name, &TomlStatement::name);
        if (place == statements.end())
            place = statements.insert(spare.kind == header ? statements.end() : next, spare);
        next = place + 1;
    }
    return statements;
}

/// The statements that were set aside in the run of marked comments at the front, which is consumed.
Statements take_saved_keys(std::span<const TomlStatement>& rest) {
    std::string text;
    for (std::optional<std::string_view> line; !rest.empty() && (line = behind(saved_key_mark, rest.front()));
         rest = rest.subspan(1))
        text += *line;
    return split_toml_statements(text);
}

/// A key that has been given a value meanwhile keeps that value, and its old one becomes a plain comment: a mark
/// left behind would make the user's later settings look like ours. A key that Codex has since put a table in front
/// of moves up, or it would become that table's, and so do the comments right above it: Codex too keeps a key's
/// comments with it, and those at the head of the user's file stand there.
std::string bring_back_saved(const Statements& statements) {
    std::set<Name> assigned;
    for (const auto& statement : statements)
        assigned.insert(statement.name);

    std::string top_level;
    std::string tables;
    std::string comments_in_table;
    for (std::span rest = statements; !rest.empty();) {
        const auto& statement = rest.front();
        if (behind(saved_key_mark, statement)) {
            top_level += std::exchange(comments_in_table, "");
            auto& here = statement.in_table ? tables : top_level;
            for (const auto& saved : take_saved_keys(rest)) {
                if (assigned.insert(saved.name).second)
                    top_level += saved.text;
                else
                    here += commented_out(saved, "# ");
            }
            continue;
        }
        const auto set_aside = behind(saved_table_mark, statement);
        const auto text = set_aside.value_or(statement.text);
        if (!statement.in_table)
            top_level += text;
        else if (statement.kind == comment && !set_aside)
            comments_in_table += text;
        else
            tables += std::exchange(comments_in_table, "") + std::string(text);
        rest = rest.subspan(1);
    }
    return top_level + tables + comments_in_table;
}

bool bears_our_marks(const Statements& statements) {
    return std::ranges::any_of(statements, [](const TomlStatement& statement) {
        return is_marker(statement) || is_spare(statement) || behind(saved_key_mark, statement);
    });
}

/// Which statements stand in one of our blocks. Markers that come in pairs enclose one each, in whichever order they
/// stand. Otherwise a start opens one and an end closes it; the block runs to the end when Codex has dropped its end,
/// and from the top when it has dropped its start: it takes the comment above our model for a part of that key.
/// Where both are lost but the block's settings are still there, nothing tells a model of ours from another.
std::vector<bool> in_our_blocks(const Statements& statements) {
    std::vector<std::size_t> markers;
    for (std::size_t at = 0; at < statements.size(); ++at)
        if (is_marker(statements[at]))
            markers.push_back(at);
    if (markers.empty())
        return std::vector<bool>(statements.size(),
                                 bears_our_marks(statements) && std::ranges::any_of(statements, defines_our_provider));
    bool paired = markers.size() % 2 == 0;
    for (std::size_t pair = 0; paired && pair < markers.size(); pair += 2)
        paired = is_marker(statements[markers[pair]], start_marker) !=
                 is_marker(statements[markers[pair + 1]], start_marker);

    std::vector<bool> inside(statements.size());
    bool in = !paired && is_marker(statements[markers.front()], end_marker);
    for (std::size_t at = 0; at < statements.size(); ++at) {
        if (is_marker(statements[at]))
            in = paired ? !in : is_marker(statements[at], start_marker);
        else
            inside[at] = in;
    }
    return inside;
}

/// A statement named as it is written, without the table that it stands in.
TomlStatement as_written(const TomlStatement& statement) {
    return {statement.kind, statement.text, as_written_name(statement)};
}

/// Which statements stand in a table into which our provider has been moved, where no setting of the user's would
/// select a model: it is no profile.
std::vector<bool> in_tables_holding_ours(const Statements& statements) {
    std::vector<bool> holding(statements.size());
    for (std::size_t start = 0, at = 0; at <= statements.size(); ++at) {
        if (at < statements.size() && (at == start || statements[at].kind != header))
            continue;
        const bool ours = std::ranges::any_of(std::span(statements).subspan(start, at - start), [](const auto& each) {
            return each.kind == assignment && each.in_table && defines_our_provider(as_written(each));
        });
        std::fill(holding.begin() + static_cast<std::ptrdiff_t>(start),
                  holding.begin() + static_cast<std::ptrdiff_t>(at), ours);
        start = at;
    }
    return holding;
}

/// Whether the statement sets our model, as our record knows it: Codex's provider picker replaces only the provider.
bool sets_model_we_wrote(const TomlStatement& statement, const WroteModel& wrote) {
    if (!wrote || statement.kind != assignment || statement.name != Name{"model"})
        return false;
    const auto alone = parse_toml(statement.text);
    return alone && wrote((*alone)["model"]);
}

/// Once somebody has selected another provider, that choice is theirs, and so is the model, unless our record says
/// that we wrote it. So is a model set outside our block, which Codex would have written in place of ours. Where the
/// user has moved our block into a table, Codex reads our settings as that table's, so until a table opens inside the
/// block they are known by the names written, and so they are in a table that holds our provider, also where the
/// markers are lost.
Statements take_out_ours(const Statements& statements, const Json& document, const WroteModel& wrote) {
    const auto& provider = document["model_provider"];
    const bool selection_is_ours = provider.is_null() || provider == codex_provider_id;
    const auto spares = statements_behind(spare_mark, statements);
    const auto inside = in_our_blocks(statements);
    const auto moved = in_tables_holding_ours(statements);
    Statements kept;
    bool table_opened_in_block = false;
    for (std::size_t at = 0; at < statements.size(); ++at) {
        const auto& statement = statements[at];
        const auto written = as_written(statement);
        table_opened_in_block = inside[at] && (table_opened_in_block || statement.kind == header);
        const bool ours_as_written = (inside[at] && !table_opened_in_block) || moved[at];
        const auto& read = ours_as_written ? written : statement;
        const bool ours_in_block = inside[at] || moved[at];
        if (!is_marker(statement) && !is_spare(statement) && !defines_our_provider(statement) &&
            !defines_our_provider(written) &&
            !(selection_is_ours && selects_model(read) && (ours_in_block || read.name[0] == "model_provider")) &&
            !(ours_in_block && (sets_model_we_wrote(read, wrote) || is_our_exclusion(read))))
            kept.push_back(statement);
    }
    const auto saved = split_toml_statements(dropped_saved_keys(kept, spares) + text_of(kept));
    return fill_in_dropped_tables(split_toml_statements(bring_back_saved(saved)), spares);
}

/// Settings for which Codex refuses the whole file, and what to do instead; an empty value stands for any, and "*"
/// for any name.
struct RefusedSetting {
    std::vector<std::string_view> name;
    std::string_view value;
    std::string_view advice;
};
const RefusedSetting refused_by_codex[] = {
    {{"profile"},
     "",
     "请删除这一行；要使用这组设置，请以 codex --profile 名称 启动，并把设置写进同一文件夹下的 名称.config.toml。"},
    {{"approval_policy"}, "untrusted", "请删除这一行。"},
    {{"experimental_thread_store_endpoint"}, "", "请删除这一行。"},
    {{"model_providers", "*", "wire_api"}, "chat", "请把它改为 wire_api = \"responses\"。"},
    {{"model_provider"}, "ollama-chat", "请把其中的 ollama-chat 改为 ollama。"},
};

/// Codex's own providers, of which a file may change nothing but what each lists, or set a default again. Of the
/// local ones it takes not even an empty table.
struct BuiltInProvider {
    std::string_view id;
    std::vector<std::string_view> changeable;
    bool takes_a_table = true;
};
const BuiltInProvider built_in_providers[] = {
    {"openai", {}},
    {"ollama", {}, false},
    {"lmstudio", {}, false},
    {"amazon-bedrock", {"base_url", "auth", "http_headers", "aws"}},
};

std::string rename_built_in_provider(std::string_view id) {
    return fmt::format(
        "Codex 自带的服务商 {0} 已不能改写，请把这组设置改名（例如 {0}-custom），再让 model_provider 选它。", id);
}

bool is_default(std::string_view member, const Json& value) {
    return (member == "wire_api" && value == "responses") || (member == "requires_openai_auth" && value == Json(false));
}

/// What to do instead of the statement, where it sets, or holds, a member that Codex no longer lets a file change in
/// one of its own providers.
std::optional<std::string> built_in_provider_redefined(const TomlStatement& statement, const Json& document) {
    if (statement.kind == comment || statement.name[0] != "model_providers")
        return std::nullopt;
    for (const auto& [id, changeable, takes_a_table] : built_in_providers) {
        // A header names the provider's own table, or one within it, and a key may hold it.
        const Name table{"model_providers", std::string(id)};
        const auto named = std::min(table.size(), statement.name.size());
        if (!takes_a_table && !document["model_providers"][id].is_null() &&
            (statement.kind == assignment || statement.name.size() >= table.size()) &&
            std::ranges::equal(std::span(table).first(named), std::span(statement.name).first(named)))
            return rename_built_in_provider(id);
        if (statement.kind != assignment)
            continue;
        const auto* members = document["model_providers"][id].object();
        for (const auto& [member, value] : members ? *members : Json::Object{}) {
            const Name setting{"model_providers", std::string(id), member};
            const auto common = std::min(setting.size(), statement.name.size());
            if (std::ranges::find(changeable, member) != changeable.end() || is_default(member, value) ||
                !std::ranges::equal(std::span(setting).first(common), std::span(statement.name).first(common)))
                continue;
            return changeable.empty() ? rename_built_in_provider(id)
                                      : fmt::format("Codex 自带的服务商 {} 只能改 base_url、auth、http_headers 和 "
                                                    "aws 下的设置，请删除这一项。",
                                                    id);
        }
    }
    return std::nullopt;
}

bool holds(const Json& setting, std::span<const std::string_view> name, std::string_view value) {
    if (name.empty())
        return value.empty() || setting == value;
    if (name[0] != "*") {
        const auto* inner = setting.find(name[0]);
        return inner && holds(*inner, name.subspan(1), value);
    }
    return setting.object() && std::ranges::any_of(*setting.object(), [&](const auto& member) {
               return holds(member.second, name.subspan(1), value);
           });
}

/// `requires_openai_auth` stays unset: it could make Codex send the user's ChatGPT token to the gateway.
std::string provider_settings(std::string_view key_prefix, std::string_view base_url) {
    return fmt::format("{0}name = \"ZARV Route\"\n"
                       "{0}base_url = {1}\n"
                       "{0}env_key = \"{2}\"\n"
                       "{0}wire_api = \"responses\"\n",
                       key_prefix, quote_for_toml(base_url), api_key_variable);
}

std::string managed_block(std::string_view settings) {
    return fmt::format("{}\n{}{}\n", start_marker, settings, end_marker);
}

} // namespace

/// A table of the policy that the user adds while connected defines it a second time beside our list: it is read
/// without ours, so that clearing or connecting anew mends the file.
std::string without_clashing_exclusion(std::string_view config) {
    if (parse_toml(config))
        return std::string(config);
    const Framing framing(config);
    auto statements = split_toml_statements(framing.body());
    std::erase_if(statements,
                  [](const TomlStatement& statement) { return !statement.in_table && is_our_exclusion(statement); });
    auto readable = framing.finish(text_of(statements));
    return readable ? std::move(*readable) : std::string(config);
}

Result<std::string> with_codex_gateway(std::string_view given, std::string_view base_url, std::string_view model,
                                       const WroteModel& wrote, bool keep_key_from_commands) {
    const auto readable = without_clashing_exclusion(given);
    const std::string_view config = readable;
    const auto document = TRY(parse_toml(config));
    if (const auto line = line_that_codex_refuses(config))
        return fail("{}", *line);
    const Framing framing(config);
    auto statements = split_toml_statements(framing.body());
    if (bears_our_marks(statements))
        statements = take_out_ours(statements, document, wrote);
    if (has(statements, assignment, {"model_providers"}))
        return fail("model_providers 写成了内联表，无法再加入服务商，请先把它改写成 [model_providers.名称] 的形式");

    const auto spares = replace_all(spare_copy_of(statements), "\r\n", "\n");
    for (auto& statement : statements)
        if (is_in_our_way(statement))
            statement.text = commented_out(statement, statement.in_table ? saved_table_mark : saved_key_mark);

    // Our block stands at the top and opens no table, so it can capture nothing. Only a bare [model_providers]
    // forbids dotted keys before it; then the provider becomes the last table of the file.
    const auto provider = fmt::format("model_providers.{}", codex_provider_id);
    auto top = fmt::format("model = {}\nmodel_provider = \"{}\"\n", quote_for_toml(model), codex_provider_id);
    std::string bottom;
    if (has(statements, header, {"model_providers"}))
        bottom = managed_block(fmt::format("[{}]\n{}{}", provider, spares, provider_settings("", base_url)));
    else
        top += spares + provider_settings(provider + ".", base_url);
    // Where the user's settings leave no room, theirs stay as they are, and the status says what they let through.
    if (keep_key_from_commands && !std::ranges::any_of(statements, leaves_no_room_for_ours))
        top += fmt::format("{}.exclude = [\"{}\"]\n", command_environment, api_key_variable);
    return framing.finish(framing.with_line_breaks(managed_block(top)) + text_of(statements) +
                          framing.with_line_breaks(bottom));
}

Result<std::string> without_codex_gateway(std::string_view given, const WroteModel& wrote) {
    const auto readable = without_clashing_exclusion(given);
    const std::string_view config = readable;
    const auto document = TRY(parse_toml(config));
    const Framing framing(config);
    const auto statements = split_toml_statements(framing.body());
    if (!bears_our_marks(statements) && document["model_provider"] != codex_provider_id)
        return std::string(config);
    return framing.finish(text_of(take_out_ours(statements, document, wrote)));
}

std::optional<std::string> table_holding_our_gateway(const Json& config) {
    std::vector<std::pair<std::string, const Json*>> tables{{"", &config}};
    while (!tables.empty()) {
        const auto [name, table] = tables.back();
        tables.pop_back();
        const bool selects_ours = (*table)["model_provider"] == codex_provider_id && !name.starts_with("profiles.");
        if (!name.empty() && (selects_ours || !(*table)["model_providers"][codex_provider_id].is_null()))
            return name;
        for (const auto& [key, value] : *table->object()) {
            const auto inner = name.empty() ? key : fmt::format("{}.{}", name, key);
            if (value.object())
                tables.emplace_back(inner, &value);
            else if (const auto* elements = value.array())
                for (const auto& each : *elements)
                    if (each.object())
                        tables.emplace_back(inner, &each);
        }
    }
    return std::nullopt;
}

std::optional<std::string> line_that_codex_refuses(std::string_view config) {
    const auto document = parse_toml(config);
    if (!document)
        return std::nullopt;
    const Framing framing(config);
    std::size_t line = 1;
    for (const auto& statement : split_toml_statements(framing.body())) {
        const auto written = trim(std::string_view(statement.text).substr(0, statement.text.find('\n')));
        if (const auto advice = built_in_provider_redefined(statement, *document))
            return fmt::format("第 {} 行的 {} 已不受 Codex 支持，Codex 会因此拒绝读取整个文件。{}", line, written,
                               *advice);
        for (const auto& [name, value, advice] : refused_by_codex) {
            // A key that holds the setting as an inline table also counts.
            if (statement.kind != assignment || statement.name.size() > name.size() ||
                !std::ranges::equal(statement.name, std::span(name).first(statement.name.size()),
                                    [](const auto& given, auto each) { return each == "*" || given == each; }))
                continue;
            auto path = name;
            std::ranges::copy(statement.name, path.begin());
            if (holds(*document, path, value))
                return fmt::format("第 {} 行的 {} 已不受 Codex 支持，Codex 会因此拒绝读取整个文件。{}", line, written,
                                   advice);
        }
        line += static_cast<std::size_t>(std::ranges::count(statement.text, '\n'));
    }
    return std::nullopt;
}

} // namespace helmwise
