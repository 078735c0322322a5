#pragma once
// Completion callback of the EMBL pre-scan; called on the thread that ran it.

namespace pelnora {

class ParserListener {
  public:
    virtual ~ParserListener() = default;
    virtual void parsingFinished(bool success) = 0;
};

} // namespace pelnora
