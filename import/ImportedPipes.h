// What the readers that make pipes share: the pipe network makes its pipes
// through the plan view it knows (for the job and its surfaces), and an
// import run without a plan view lends it one that knows only the job, for
// as long as the reader runs.
#pragma once

#include "pipes/Pipes.h"

namespace import {

class CLentPipeView {
public:
    CLentPipeView(pipes::CPipes* network, CBrantlowDoc& doc) : m_network(network)
    {
        m_view.job = &doc;
        if (m_network && !m_network->GetView()) {
            m_network->SetView(&m_view);
            m_lent = true;
        }
    }
    ~CLentPipeView()
    {
        if (m_lent) m_network->SetView(nullptr);
    }
    CLentPipeView(const CLentPipeView&) = delete;
    CLentPipeView& operator=(const CLentPipeView&) = delete;

private:
    struct JobOnly : pipes::IPipePlanView {
        CBrantlowDoc* job = nullptr;
        CBrantlowDoc* GetJob() const override { return job; }
    };
    pipes::CPipes* m_network;
    JobOnly m_view;
    bool m_lent = false;
};

}  // namespace import
