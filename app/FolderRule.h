// SPDX-License-Identifier: Apache-2.0
// The rule of a rule folder: which of the workspace's printers are its
// members. In the group file the rule lives only in the section's name,
// "[label <rule:...>]", so that a reader that keeps only section headers
// and printer lines reads an ordinary folder of that name and writes it
// back unchanged; no printer line ever carries it.
#pragma once

#include <string>

#include "app/PrinterFacts.h"

class CFolderRule
{
public:
    enum Kind {
        RULE_NONE = 0,
        RULE_NOT_READY,     // needs attention (as the alerts see it) or paused
        RULE_WITH_JOBS,     // at least one job
        RULE_OF_SERVER,     // of the server m_sArgument (any case)
        RULE_NAME_CONTAINS, // name or comment contains m_sArgument (any case)
    };

    CFolderRule() = default;
    CFolderRule(Kind eKind, std::string sArgument)
        : m_eKind(eKind), m_sArgument(std::move(sArgument))
    {
    }

    bool IsRule() const { return m_eKind != RULE_NONE; }
    // Whether a kind takes a text, and whether this rule has the text its
    // kind needs.
    static bool TakesArgument(Kind eKind);
    bool IsComplete() const;

    // sLocalServer: the name printers of this computer are counted under.
    bool Matches(const PrinterFacts& facts, bool bTonerLow, const std::string& sLocalServer) const;

    // The rule in words, the default label of a new folder ("Printers of
    // server ATLAS").
    std::string Describe() const;

    // The section name that carries label and rule, and back. A name that
    // holds no well-formed rule gives false and leaves the outputs alone.
    std::string SectionName(const std::string& sLabel) const;
    static bool ParseSectionName(const std::string& sSection, std::string& sLabel,
                                 CFolderRule& rule);

    bool operator==(const CFolderRule& o) const
    {
        return m_eKind == o.m_eKind && m_sArgument == o.m_sArgument;
    }

    Kind m_eKind = RULE_NONE;
    std::string m_sArgument;
};
