#include "common/pdf_forms.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Constants.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace common {

namespace {

// Opens the document with `open`; true when its catalog names a form with at least one field.
bool openWithFields(QPDF& pdf, const std::function<void(QPDF&)>& open)
{
    pdf.setSuppressWarnings(true);
    // Rebuilding a damaged file's table means reading all of it: such a file is drawn as is.
    pdf.setAttemptRecovery(false);
    open(pdf);
    QPDFObjectHandle form = pdf.getRoot().getKey("/AcroForm");
    if (!form.isDictionary())
        return false;
    QPDFObjectHandle fields = form.getKey("/Fields");
    return fields.isArray() && fields.getArrayNItems() > 0;
}

// Makes the appearances of text and choice fields that lack one (from their value and default
// appearance, as a viewer does), or of all of them when the form asks for it; buttons keep
// theirs. qpdf makes an appearance by a filter run when its data is read, which a copy written
// without re-encoding skips: each one made is read into a stream of its own.
void makeAppearances(QPDF& pdf, QPDFAcroFormDocumentHelper& form)
{
    const bool all = form.getNeedAppearances();
    std::vector<QPDFAnnotationObjectHelper> made;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        for (QPDFAnnotationObjectHelper& widget : form.getWidgetAnnotationsForPage(page)) {
            QPDFFormFieldObjectHelper field = form.getFieldForAnnotation(widget);
            if (field.isNull() || !(field.isText() || field.isChoice()))
                continue;
            if (all) {
                made.push_back(widget);
            } else if (!widget.getAppearanceStream("/N").isStream()) {
                field.generateAppearance(widget);
                made.push_back(widget);
            }
        }
    }
    form.generateAppearancesIfNeeded();
    for (QPDFAnnotationObjectHelper& widget : made) {
        QPDFObjectHandle appearances = widget.getAppearanceDictionary();
        QPDFObjectHandle normal = appearances.isDictionary() ? appearances.getKey("/N") : QPDFObjectHandle();
        if (!normal.isStream())
            continue;
        QPDFObjectHandle dict = normal.getDict().shallowCopy();
        dict.removeKey("/Filter");
        dict.removeKey("/DecodeParms");
        dict.removeKey("/Length");
        QPDFObjectHandle read = QPDFObjectHandle::newStream(&pdf, normal.getStreamData(qpdf_dl_all));
        read.replaceDict(dict);
        appearances.replaceKey("/N", read);
    }
}

// Draws the widgets into their pages and removes the form. The other annotations stay
// annotations: the renderer draws them, also those without an appearance stream, which
// flattening would drop.
void flattenWidgets(QPDF& pdf)
{
    std::vector<std::pair<QPDFObjectHandle, std::vector<QPDFObjectHandle>>> others;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        QPDFObjectHandle dict = page.getObjectHandle();
        QPDFObjectHandle annots = dict.getKey("/Annots");
        if (!annots.isArray())
            continue;
        std::vector<QPDFObjectHandle> widgets, rest;
        for (QPDFObjectHandle& annot : annots.getArrayAsVector()) {
            const bool widget = annot.isDictionary() && annot.getKey("/Subtype").isNameAndEquals("/Widget");
            (widget ? widgets : rest).push_back(annot);
        }
        if (rest.empty())
            continue;
        dict.replaceKey("/Annots", QPDFObjectHandle::newArray(widgets));
        others.emplace_back(dict, std::move(rest));
    }
    // What a screen shows: no hidden widgets, none marked for print only.
    QPDFPageDocumentHelper(pdf).flattenAnnotations(0, an_invisible | an_hidden | an_no_view);
    for (auto& [dict, rest] : others) {
        QPDFObjectHandle left = dict.getKey("/Annots");
        std::vector<QPDFObjectHandle> annots = left.isArray() ? left.getArrayAsVector() : std::vector<QPDFObjectHandle>();
        annots.insert(annots.end(), rest.begin(), rest.end());
        dict.replaceKey("/Annots", QPDFObjectHandle::newArray(annots));
    }
}

std::string flattened(QPDF& pdf)
{
    QPDFAcroFormDocumentHelper form(pdf);
    makeAppearances(pdf, form);
    flattenWidgets(pdf);

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Streams are copied as they are (no decoding, no compressing): the copy is read once.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(false);
    writer.setPreserveEncryption(false);
    writer.write();
    const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
}

// Whether the bytes may belong to a PDF with a form: they name one, or keep objects in object
// streams, where the catalog may be compressed out of sight. Far cheaper than opening the
// document, which reads its whole cross-reference table.
bool mayHaveForm(std::string_view bytes)
{
    return bytes.find("/AcroForm") != std::string_view::npos || bytes.find("/ObjStm") != std::string_view::npos;
}

bool fileMayHaveForm(int fd)
{
    constexpr size_t chunk = size_t(256) << 10;
    constexpr size_t overlap = 8; // a name cut between two reads
    const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(chunk + overlap);
    size_t kept = 0;
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer.get() + kept, chunk, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        const size_t filled = kept + size_t(n);
        if (mayHaveForm(std::string_view(buffer.get(), filled)))
            return true;
        kept = std::min(overlap, filled);
        std::memmove(buffer.get(), buffer.get() + filled - kept, kept);
    }
}

std::optional<std::string> drawForms(const std::function<void(QPDF&)>& open)
{
    try {
        QPDF pdf;
        if (!openWithFields(pdf, open))
            return std::nullopt;
        return flattened(pdf);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> pdfWithFormsDrawn(std::string_view bytes)
{
    if (std::int64_t(bytes.size()) > pdfFormsSizeLimit || !mayHaveForm(bytes))
        return std::nullopt;
    return drawForms([bytes](QPDF& pdf) { pdf.processMemoryFile("PDF", bytes.data(), bytes.size()); });
}

std::optional<std::string> pdfWithFormsDrawn(int fd)
{
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > pdfFormsSizeLimit || !fileMayHaveForm(fd))
        return std::nullopt;
    return drawForms([fd](QPDF& pdf) {
        // A description of its own, so that reading here leaves the caller's offset alone.
        FILE* file = std::fopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), "rbe");
        if (!file)
            throw std::runtime_error("unreadable");
        pdf.processFile("PDF", file, true);
    });
}

} // namespace common
