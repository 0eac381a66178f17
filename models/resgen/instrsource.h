#pragma once
// Reading the instruction source (models/data): shared by the generators of the model
// descriptions and of the help pages, so both read lists, model inclusions and names alike.
#include <string>
#include <vector>

namespace instrsource {

// "a, b,c" -> {"a", "b", "c"}: blanks dropped, no empty last item.
inline std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else if (c != ' ') {
            cur += c;
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

// "NX40,NX60" includes those models; "!NX20,NX24" includes all but those; "*" every model.
inline bool InModelList(const std::string& list, const std::string& model)
{
    if (!list.empty() && list[0] == '!') {
        for (const std::string& m : Split(list.substr(1), ','))
            if (m == model)
                return false;
        return true;
    }
    for (const std::string& m : Split(list, ','))
        if (m == model || m == "*")
            return true;
    return false;
}

// The element name of an instruction ("LD>=" -> "LD20"): upper case, "=" "<" ">" as digits.
inline std::string DescriptionForm(const std::string& name)
{
    std::string out;
    for (char c : name) {
        if (c >= 'a' && c <= 'z')
            out += char(c - 'a' + 'A');
        else if (c == '=')
            out += '0';
        else if (c == '<')
            out += '1';
        else if (c == '>')
            out += '2';
        else
            out += c;
    }
    return out;
}

}  // namespace instrsource
