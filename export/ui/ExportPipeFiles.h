// The two file exports of the pipe network, each a dialog with one output
// path ("Export File Name" or typed) and OK:
//   1337 "Export Pipe Network to ESRI Shape File" (export/PipeShapeExport.h)
//        writes the files and closes, or stays open when they cannot be written;
//   1340 "Export Pipe Network to Geologic PLN File" (export/GeologicPlnExport.h)
//        the same with its one file.
// A job without pipes is told so and the dialog closes.
#pragma once

#include <wx/dialog.h>

#include <string>

class CBrantlowDoc;
class wxTextCtrl;

class CExportPipeFile : public wxDialog {
public:
    enum { IDC_FILE_BUTTON = 1155, IDC_FILE = 1156 };

    void OnExportFileName();
    // False when the dialog stays open.
    virtual bool OnBnClickedOk() = 0;

    std::string m_FileName;
    wxTextCtrl* FileBox() const { return m_pFile; }

protected:
    CExportPipeFile(CBrantlowDoc& doc, wxWindow* parent, int id, const char* caption,
                    const char* extension);
    // False (told, the dialog closed) when the job has no pipes.
    bool HavePipes();

    CBrantlowDoc& m_Document;
    wxTextCtrl* m_pFile;
    const char* m_extension;
};

class CExportPipeShape : public CExportPipeFile {
public:
    enum { IDD = 1337 };
    static constexpr const char* kCaption = "Export Pipe Network to ESRI Shape File";
    CExportPipeShape(CBrantlowDoc& doc, wxWindow* parent);
    bool OnBnClickedOk() override;
};

class CExportPipeGeologic : public CExportPipeFile {
public:
    enum { IDD = 1340 };
    static constexpr const char* kCaption = "Export Pipe Network to Geologic PLN File";
    CExportPipeGeologic(CBrantlowDoc& doc, wxWindow* parent);
    bool OnBnClickedOk() override;
    // The file last written, empty before.
    std::string m_written;
};
