// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/plugin_ttl.h"

#include "core/instrument/instrument_parameters.h"
#include "plugin/plugin_uris.h"
#include "plugin/ports.h"
#include "plugin/presets.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kymata::plugin {
namespace {

// Builds the Turtle texts of the LV2 bundle as strings and touches no files itself. ManifestTtl
// names the plugin and its presets and points to the other two texts, PluginTtl describes the
// ports, and PresetsTtl gives each preset its control values and model file. They refer to each
// other by preset URI and port symbol, which agree because all of them read Presets() and
// InstrumentParameters(). PluginTtl is the one that reports failure: it returns an empty string
// and leaves the reason in error.
constexpr const char* kPrefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                                  "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                                  "@prefix log:   <http://lv2plug.in/ns/ext/log#> .\n"
                                  "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix midi:  <http://lv2plug.in/ns/ext/midi#> .\n"
                                  "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
                                  "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                  "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix rsz:   <http://lv2plug.in/ns/ext/resize-port#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                  "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                                  "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
                                  "@prefix work:  <http://lv2plug.in/ns/ext/worker#> .\n\n";

constexpr const char* kGenerated = "# Written by kymata-lv2-ttl from the instrument's parameter "
                                   "table and preset list;\n# edit those, not this file.\n";

// A text as a Turtle string literal.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // A quote or backslash would end or alter the literal, so each gets a backslash in front.
        // Line breaks pass through as they are, and this short form of a Turtle string cannot hold
        // them, so the table's texts must stay on one line.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The units vocabulary's name for a unit of the table; nullptr when it has none.
const char* UnitUri(std::string_view unit) {
    // The match is exact, case included. A parameter with a new unit needs its own line here, or
    // ControlPort refuses it and the whole plugin text fails.
    if (unit == "dB") return "units:db";
    if (unit == "s") return "units:s";
    if (unit == "Hz") return "units:hz";
    if (unit == "semitones") return "units:semitone12TET";
    return nullptr;
}

// Writes one port as a bracketed node with nothing after it, so that PluginTtl can join the ports
// with commas. The line for the maximum is left without its semicolon because what follows is
// optional: each later property brings its own " ;" in front.
std::string ControlPort(const ParameterInfo& p, std::string& error) {
    std::string t = "[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n";
    t += "\t\tlv2:index " + std::to_string(PortOf(p.id)) + " ;\n";
    t += "\t\tlv2:symbol " + Quoted(p.symbol) + " ;\n";
    t += "\t\tlv2:name " + Quoted(p.name) + " ;\n";
    t += "\t\tlv2:default " + TurtleDecimal(p.defaultValue) + " ;\n";
    t += "\t\tlv2:minimum " + TurtleDecimal(p.minimum) + " ;\n";
    t += "\t\tlv2:maximum " + TurtleDecimal(p.maximum);
    // No unit at all is fine and simply leaves the property out; a unit that UnitUri does not know
    // is an error.
    if (!p.unit.empty()) {
        const char* unit = UnitUri(p.unit);
        if (unit == nullptr) {
            error = "parameter " + std::string(p.symbol) + ": no LV2 unit for \"" +
                    std::string(p.unit) + "\"";
            return "";
        }
        t += " ;\n\t\tunits:unit " + std::string(unit);
    }
    // An integer that runs from 0 to 1 is an on/off switch. It gets neither the integer property
    // nor scale points, even when the table names its choices.
    const bool toggle = p.integer && p.minimum == 0.0 && p.maximum == 1.0;
    if (toggle) {
        t += " ;\n\t\tlv2:portProperty lv2:toggled";
    } else if (p.integer) {
        t += " ;\n\t\tlv2:portProperty lv2:integer";
    }
    if (!toggle && !p.choices.empty()) {
        t += " ;\n\t\tlv2:portProperty lv2:enumeration";
        for (std::size_t i = 0; i < p.choices.size(); ++i) {
            // Choices are numbered upward from the minimum: with a minimum of 1, three choices get
            // the values 1.0, 2.0 and 3.0.
            t += " ;\n\t\tlv2:scalePoint [ rdfs:label " + Quoted(p.choices[i]) + " ; rdf:value " +
                 TurtleDecimal(p.minimum + static_cast<double>(i)) + " ]";
        }
    }
    return t + "\n\t]";
}

} // namespace

std::string TurtleDecimal(double value) {
    char buffer[64];
    // to_chars ignores the locale, so the separator is a point on every build machine, and it
    // writes the shortest digits that read back as the same double. Fixed format keeps exponents
    // out, since Turtle would take a number with one as a double and not a decimal. A value too
    // long for the buffer, such as 1e100, comes out as 0.0.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc()) return "0.0";
    std::string text(buffer, end);
    // A whole number is written without a point, and Turtle would read it as an integer: 440
    // becomes 440.0.
    if (text.find('.') == std::string::npos) text += ".0";
    // This has to follow the step above, which is what turns "-0" into "-0.0".
    if (text == "-0.0") text = "0.0";
    return text;
}

// The binary's name goes between angle brackets unescaped, so it must be a valid relative URI
// reference.
std::string ManifestTtl(std::string_view binary) {
    std::string t = "# SPDX-License-Identifier: GPL-3.0-or-later\n";
    t += kGenerated;
    t += "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
         "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
         "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n";
    t += "<" + std::string(kPluginUri) + ">\n\ta lv2:Plugin , lv2:InstrumentPlugin ;\n";
    t += "\tlv2:binary <" + std::string(binary) + "> ;\n\trdfs:seeAlso <kymata.ttl> .\n";
    // A host finds presets through the manifest, so each is announced here with its label; seeAlso
    // tells the host where to read the rest.
    for (const Preset& preset : Presets()) {
        t += "\n<" + PresetUri(preset) + ">\n\ta pset:Preset ;\n";
        t += "\tlv2:appliesTo <" + std::string(kPluginUri) + "> ;\n";
        t += "\trdfs:label " + Quoted(preset.name) + " ;\n";
        t += "\trdfs:seeAlso <presets.ttl> .\n";
    }
    return t;
}

std::string PluginTtl(const BundleVersion& version, std::string& error) {
    std::string t = "# SPDX-License-Identifier: GPL-3.0-or-later\n";
    t += kGenerated;
    t += kPrefixes;
    t += "# The model file the instrument plays: a host offers a file chooser for it.\n";
    t += "<" + std::string(kModelUri) + ">\n\ta lv2:Parameter ;\n\trdfs:label \"Model\" ;\n";
    t += "\trdfs:comment \"The Kymata model to play (a .kym or .json file).\" ;\n";
    t += "\trdfs:range atom:Path .\n\n";
    t += "<urn:kymata:project>\n\ta doap:Project ;\n\tdoap:name \"Kymata\" ;\n";
    t += "\tdoap:release [\n\t\ta doap:Version ;\n\t\tdoap:revision " + Quoted(version.release) +
         "\n\t] .\n\n";
    t += "<" + std::string(kPluginUri) + ">\n";
    t += "\ta lv2:Plugin , lv2:InstrumentPlugin ;\n";
    t += "\tdoap:name \"Kymata\" ;\n";
    t += "\tdoap:shortdesc \"A physical model of masses and links, played from MIDI.\" ;\n";
    t += "\tdoap:license <http://spdx.org/licenses/GPL-3.0-or-later> ;\n";
    t += "\tlv2:project <urn:kymata:project> ;\n";
    t += "\tlv2:minorVersion " + std::to_string(version.minor) + " ;\n";
    t += "\tlv2:microVersion " + std::to_string(version.micro) + " ;\n";
    t += "\tlv2:requiredFeature urid:map , work:schedule ;\n";
    t += "\tlv2:optionalFeature lv2:hardRTCapable , log:log , state:mapPath , state:freePath ;\n";
    t += "\tlv2:extensionData state:interface , work:interface ;\n";
    t += "\tpatch:writable <" + std::string(kModelUri) + "> ;\n";
    t += "\tpatch:readable <" + std::string(kModelUri) + "> ;\n";
    // These four indices are written by hand and must match FixedPort in ports.h. The text stops
    // after the last bracket, so that each control port can be added with a comma and the final "
    // ." closes the whole list.
    t += "\tlv2:port [\n"
         "\t\ta lv2:InputPort , atom:AtomPort ;\n"
         "\t\tatom:bufferType atom:Sequence ;\n"
         "\t\tatom:supports midi:MidiEvent , patch:Message ;\n"
         "\t\tlv2:designation lv2:control ;\n"
         "\t\trsz:minimumSize 16384 ;\n"
         "\t\tlv2:index 0 ;\n"
         "\t\tlv2:symbol \"control\" ;\n"
         "\t\tlv2:name \"Control\"\n"
         "\t] , [\n"
         "\t\ta lv2:OutputPort , atom:AtomPort ;\n"
         "\t\tatom:bufferType atom:Sequence ;\n"
         "\t\tatom:supports patch:Message ;\n"
         "\t\tlv2:designation lv2:control ;\n"
         "\t\trsz:minimumSize 16384 ;\n"
         "\t\tlv2:index 1 ;\n"
         "\t\tlv2:symbol \"notify\" ;\n"
         "\t\tlv2:name \"Notify\"\n"
         "\t] , [\n"
         "\t\ta lv2:OutputPort , lv2:AudioPort ;\n"
         "\t\tlv2:index 2 ;\n"
         "\t\tlv2:symbol \"out_left\" ;\n"
         "\t\tlv2:name \"Left\"\n"
         "\t] , [\n"
         "\t\ta lv2:OutputPort , lv2:AudioPort ;\n"
         "\t\tlv2:index 3 ;\n"
         "\t\tlv2:symbol \"out_right\" ;\n"
         "\t\tlv2:name \"Right\"\n"
         "\t]";
    if (InstrumentParameters().size() > kMaxParameterPorts) {
        error = "more parameters than the plugin has room for";
        return "";
    }
    std::size_t position = 0;
    for (const ParameterInfo& p : InstrumentParameters()) {
        // The plugin finds a parameter's port by its id.
        if (static_cast<std::size_t>(p.id) != position++) {
            error = "the parameter table is not in the order of its ids";
            return "";
        }
        const std::string port = ControlPort(p, error);
        // A finished port always has its brackets, so an empty string can only mean failure, and
        // ControlPort has already set error.
        if (port.empty()) return "";
        t += " , " + port;
    }
    return t + " .\n";
}

std::string PresetsTtl() {
    std::string t = "# SPDX-License-Identifier: GPL-3.0-or-later\n";
    t += kGenerated;
    t += "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
         "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
         "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
         "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";
    for (const Preset& preset : Presets()) {
        t += "\n<" + PresetUri(preset) + ">\n\ta pset:Preset ;\n";
        t += "\tlv2:appliesTo <" + std::string(kPluginUri) + "> ;\n";
        t += "\trdfs:label " + Quoted(preset.name) + " ;\n";
        t += "\tlv2:port";
        // Every control is listed, not just some, so choosing a preset also resets whatever the
        // user had moved.
        const auto parameters = InstrumentParameters();
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            t += i == 0 ? " [\n" : " , [\n";
            t += "\t\tlv2:symbol " + Quoted(parameters[i].symbol) + " ;\n";
            t += "\t\tpset:value " + TurtleDecimal(parameters[i].defaultValue) + "\n\t]";
        }
        // The model is a relative reference, resolved against the place of presets.ttl, so the
        // bundle can be moved. The first preset gives <presets/plucked-string.kym>.
        t += " ;\n\tstate:state [\n\t\t<" + std::string(kModelUri) + "> <" +
             std::string(kPresetFolder) + "/" + std::string(preset.file) + ">\n\t] .\n";
    }
    return t;
}

} // namespace kymata::plugin
