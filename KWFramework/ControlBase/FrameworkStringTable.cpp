/*
 * Holds the framework's built-in texts as compile-time data and turns them into one shared string
 * table. The first call of GetFrameworkStringTable builds a map from text id to entry, in which
 * each entry holds its nine texts keyed by language number, and passes the map to MakeStringTable.
 * Later calls skip the building and wrap the same kept pointer. Languages are matched by position
 * alone, so the order of the texts and of kFrameworkLanguages must change together. The
 * translations of a text carry the same %d and %s placeholders in the same order, which lets a
 * caller format any of them with the same arguments.
 */
#include "KWFramework/ControlBase/FrameworkStringTable.h"

namespace KW {

namespace {

// One row of the built-in data: the id that lookups use and its texts, all pointers to string
// literals, which live as long as the process. The position in texts is the only link to a
// language: index 2, the German text, belongs to kFrameworkLanguages[2], which is 7. A row with
// too many texts does not compile, but one with too few does, and leaves null pointers at its end.
// A further language therefore needs the array size, the language list, the loop bound in
// MakeFrameworkStringTable and every row changed together.
struct FrameworkText {
    const char16_t* id;
    // In the order of kFrameworkLanguages.
    const char16_t* texts[9];
};

// In the order of their definition; the table orders them by id.
constexpr FrameworkText kFrameworkTexts[kFrameworkStringCount] = {
    {u"UNDO_IN_PROGRESS",
     {u"Undo in progress...", u"Deshaciendo...", u"Rückgängig machen läuft...", u"元に戻しています...",
      u"Annulation en cours...", u"Annullamento in corso...", u"실행 취소 중...", u"正在復原...", u"正在撤销..."}},
    {u"REDO_IN_PROGRESS",
     {u"Redo in progress...", u"Rehaciendo...", u"Wiederherstellen läuft...", u"やり直しています...",
      u"Rétablissement en cours...", u"Ripristino in corso...", u"다시 실행 중...", u"正在重做...", u"正在重做..."}},
    {u"EXCEPTION_ID",
     {u"The application has encountered Error ID %d.  Please contact Vantor Technical Support.",
      u"La aplicación ha encontrado el error con ID %d.  Póngase en contacto con el servicio técnico de Vantor.",
      u"In der Anwendung ist der Fehler mit der ID %d aufgetreten.  Bitte wenden Sie sich an den technischen "
      u"Support von Vantor.",
      u"アプリケーションでエラー ID %d が発生しました。Vantor テクニカル サポートにお問い合わせください。",
      u"L'application a rencontré l'erreur n° %d.  Veuillez contacter le support technique de Vantor.",
      u"L'applicazione ha rilevato l'errore con ID %d.  Contattare l'assistenza tecnica Vantor.",
      u"응용 프로그램에서 오류 ID %d이(가) 발생했습니다. Vantor 기술 지원에 문의하십시오.",
      u"應用程式發生錯誤 ID %d。請聯絡 Vantor 技術支援。", u"应用程序遇到错误 ID %d。请联系 Vantor 技术支持。"}},
    {u"EDIT_CUT",
     {u"Cut", u"Cortar", u"Ausschneiden", u"切り取り", u"Couper", u"Taglia", u"자르기", u"剪下", u"剪切"}},
    {u"EDIT_COPY", {u"Copy", u"Copiar", u"Kopieren", u"コピー", u"Copier", u"Copia", u"복사", u"複製", u"复制"}},
    {u"EDIT_PASTE",
     {u"Paste", u"Pegar", u"Einfügen", u"貼り付け", u"Coller", u"Incolla", u"붙여넣기", u"貼上", u"粘贴"}},
    {u"EDIT_DELETE",
     {u"Delete", u"Eliminar", u"Löschen", u"削除", u"Supprimer", u"Elimina", u"삭제", u"刪除", u"删除"}},
    {u"STARTUP_ERROR",
     {u"The application encountered problems during startup and will now close.",
      u"La aplicación encontró problemas durante el inicio y se cerrará ahora.",
      u"Beim Starten der Anwendung sind Probleme aufgetreten. Die Anwendung wird jetzt beendet.",
      u"アプリケーションの起動中に問題が発生したため、終了します。",
      u"L'application a rencontré des problèmes au démarrage et va maintenant se fermer.",
      u"L'applicazione ha riscontrato problemi durante l'avvio e verrà chiusa.",
      u"시작하는 동안 응용 프로그램에 문제가 발생하여 지금 종료됩니다.", u"應用程式啟動時發生問題，現在將關閉。",
      u"应用程序启动时遇到问题，现在将关闭。"}},
    {u"STARTUP_ERROR_CAPTION",
     {u"Error", u"Error", u"Fehler", u"エラー", u"Erreur", u"Errore", u"오류", u"錯誤", u"错误"}},
    {u"ERRORPNG_OPEN",
     {u"[read_png_file] File %s could not be opened for reading",
      u"[read_png_file] No se pudo abrir el archivo %s para lectura",
      u"[read_png_file] Die Datei %s konnte nicht zum Lesen geöffnet werden",
      u"[read_png_file] ファイル %s を読み取り用に開けませんでした",
      u"[read_png_file] Impossible d'ouvrir le fichier %s en lecture",
      u"[read_png_file] Impossibile aprire il file %s in lettura",
      u"[read_png_file] 읽기용으로 파일 %s을(를) 열 수 없습니다", u"[read_png_file] 無法開啟檔案 %s 以供讀取",
      u"[read_png_file] 无法打开文件 %s 进行读取"}},
    {u"ERRORPNG_NOT_PNG",
     {u"[read_png_file] File %s is not recognized as a PNG file",
      u"[read_png_file] El archivo %s no se reconoce como archivo PNG",
      u"[read_png_file] Die Datei %s wird nicht als PNG-Datei erkannt",
      u"[read_png_file] ファイル %s は PNG ファイルとして認識されません",
      u"[read_png_file] Le fichier %s n'est pas reconnu comme un fichier PNG",
      u"[read_png_file] Il file %s non è riconosciuto come file PNG",
      u"[read_png_file] 파일 %s은(는) PNG 파일로 인식되지 않습니다",
      u"[read_png_file] 無法將檔案 %s 辨識為 PNG 檔案", u"[read_png_file] 无法将文件 %s 识别为 PNG 文件"}},
    {u"ERRORPNG_READ_STRUCT",
     {u"[read_png_file] png_create_read_struct failed", u"[read_png_file] png_create_read_struct falló",
      u"[read_png_file] png_create_read_struct ist fehlgeschlagen",
      u"[read_png_file] png_create_read_struct に失敗しました", u"[read_png_file] Échec de png_create_read_struct",
      u"[read_png_file] png_create_read_struct non riuscito", u"[read_png_file] png_create_read_struct 실패",
      u"[read_png_file] png_create_read_struct 失敗", u"[read_png_file] png_create_read_struct 失败"}},
    {u"ERRORPNG_INFO_STRUCT_READ",
     {u"[read_png_file] png_create_info_struct failed", u"[read_png_file] png_create_info_struct falló",
      u"[read_png_file] png_create_info_struct ist fehlgeschlagen",
      u"[read_png_file] png_create_info_struct に失敗しました", u"[read_png_file] Échec de png_create_info_struct",
      u"[read_png_file] png_create_info_struct non riuscito", u"[read_png_file] png_create_info_struct 실패",
      u"[read_png_file] png_create_info_struct 失敗", u"[read_png_file] png_create_info_struct 失败"}},
    {u"ERRORPNG_INIT_IO",
     {u"[read_png_file] Error during init_io", u"[read_png_file] Error durante init_io",
      u"[read_png_file] Fehler bei init_io", u"[read_png_file] init_io 中にエラーが発生しました",
      u"[read_png_file] Erreur pendant init_io", u"[read_png_file] Errore durante init_io",
      u"[read_png_file] init_io 중 오류 발생", u"[read_png_file] init_io 期間發生錯誤",
      u"[read_png_file] init_io 期间出错"}},
    {u"ERRORPNG_READ_IMAGE",
     {u"[read_png_file] Error during read_image", u"[read_png_file] Error durante read_image",
      u"[read_png_file] Fehler bei read_image", u"[read_png_file] read_image 中にエラーが発生しました",
      u"[read_png_file] Erreur pendant read_image", u"[read_png_file] Errore durante read_image",
      u"[read_png_file] read_image 중 오류 발생", u"[read_png_file] read_image 期間發生錯誤",
      u"[read_png_file] read_image 期间出错"}},
    {u"ERRORPNG_OPEN_FOR_WRITING",
     {u"[write_png_file] File %s could not be opened for writing",
      u"[write_png_file] No se pudo abrir el archivo %s para escritura",
      u"[write_png_file] Die Datei %s konnte nicht zum Schreiben geöffnet werden",
      u"[write_png_file] ファイル %s を書き込み用に開けませんでした",
      u"[write_png_file] Impossible d'ouvrir le fichier %s en écriture",
      u"[write_png_file] Impossibile aprire il file %s in scrittura",
      u"[write_png_file] 쓰기용으로 파일 %s을(를) 열 수 없습니다", u"[write_png_file] 無法開啟檔案 %s 以供寫入",
      u"[write_png_file] 无法打开文件 %s 进行写入"}},
    {u"ERRORPNG_WRITE_STRUCT",
     {u"[write_png_file] png_create_write_struct failed", u"[write_png_file] png_create_write_struct falló",
      u"[write_png_file] png_create_write_struct ist fehlgeschlagen",
      u"[write_png_file] png_create_write_struct に失敗しました",
      u"[write_png_file] Échec de png_create_write_struct", u"[write_png_file] png_create_write_struct non riuscito",
      u"[write_png_file] png_create_write_struct 실패", u"[write_png_file] png_create_write_struct 失敗",
      u"[write_png_file] png_create_write_struct 失败"}},
    {u"ERRORPNG_INFO_STRUCT_WRITE",
     {u"[write_png_file] png_create_info_struct failed", u"[write_png_file] png_create_info_struct falló",
      u"[write_png_file] png_create_info_struct ist fehlgeschlagen",
      u"[write_png_file] png_create_info_struct に失敗しました",
      u"[write_png_file] Échec de png_create_info_struct", u"[write_png_file] png_create_info_struct non riuscito",
      u"[write_png_file] png_create_info_struct 실패", u"[write_png_file] png_create_info_struct 失敗",
      u"[write_png_file] png_create_info_struct 失败"}},
    {u"ERRORPNG_WRITE_HEADER",
     {u"[write_png_file] Error during writing header", u"[write_png_file] Error al escribir el encabezado",
      u"[write_png_file] Fehler beim Schreiben des Headers",
      u"[write_png_file] ヘッダーの書き込み中にエラーが発生しました",
      u"[write_png_file] Erreur lors de l'écriture de l'en-tête",
      u"[write_png_file] Errore durante la scrittura dell'intestazione",
      u"[write_png_file] 헤더를 쓰는 중 오류 발생", u"[write_png_file] 寫入標頭時發生錯誤",
      u"[write_png_file] 写入标头时出错"}},
    {u"ERRORPNG_WRITE_BYTES",
     {u"[write_png_file] Error during writing bytes", u"[write_png_file] Error al escribir los bytes",
      u"[write_png_file] Fehler beim Schreiben der Bytes",
      u"[write_png_file] バイトの書き込み中にエラーが発生しました",
      u"[write_png_file] Erreur lors de l'écriture des octets",
      u"[write_png_file] Errore durante la scrittura dei byte", u"[write_png_file] 바이트를 쓰는 중 오류 발생",
      u"[write_png_file] 寫入位元組時發生錯誤", u"[write_png_file] 写入字节时出错"}},
    {u"ERRORPNG_END_OF_WRITE",
     {u"[write_png_file] Error during end of write", u"[write_png_file] Error al finalizar la escritura",
      u"[write_png_file] Fehler beim Abschließen des Schreibvorgangs",
      u"[write_png_file] 書き込みの終了中にエラーが発生しました",
      u"[write_png_file] Erreur lors de la fin de l'écriture",
      u"[write_png_file] Errore durante la fine della scrittura", u"[write_png_file] 쓰기를 끝내는 중 오류 발생",
      u"[write_png_file] 結束寫入時發生錯誤", u"[write_png_file] 结束写入时出错"}},
    {u"GL_ERROR_CAPTION",
     {u"OpenGL Error", u"Error de OpenGL", u"OpenGL-Fehler", u"OpenGL エラー", u"Erreur OpenGL",
      u"Errore OpenGL", u"OpenGL 오류", u"OpenGL 錯誤", u"OpenGL 错误"}},
    {u"GL_ERROR_MESSAGE_GET_PROC_ADDRESS",
     {u"wglGetProcAddress(\"wglGetExtensionsStringARB\") failed with error %d: %s.",
      u"wglGetProcAddress(\"wglGetExtensionsStringARB\") falló con el error %d: %s.",
      u"wglGetProcAddress(\"wglGetExtensionsStringARB\") ist mit dem Fehler %d fehlgeschlagen: %s.",
      u"wglGetProcAddress(\"wglGetExtensionsStringARB\") がエラー %d で失敗しました: %s。",
      u"wglGetProcAddress(\"wglGetExtensionsStringARB\") a échoué avec l'erreur %d : %s.",
      u"wglGetProcAddress(\"wglGetExtensionsStringARB\") non riuscito con errore %d: %s.",
      u"wglGetProcAddress(\"wglGetExtensionsStringARB\")이(가) 오류 %d(으)로 실패했습니다: %s.",
      u"wglGetProcAddress(\"wglGetExtensionsStringARB\") 失敗，錯誤 %d：%s。",
      u"wglGetProcAddress(\"wglGetExtensionsStringARB\") 失败，错误 %d：%s。"}},
    {u"GL_ERROR_MESSAGE_MAKE_CONTEXT_CURRENT",
     {u"wglMakeCurrent failed with error %d: %s.", u"wglMakeCurrent falló con el error %d: %s.",
      u"wglMakeCurrent ist mit dem Fehler %d fehlgeschlagen: %s.", u"wglMakeCurrent がエラー %d で失敗しました: %s。",
      u"wglMakeCurrent a échoué avec l'erreur %d : %s.", u"wglMakeCurrent non riuscito con errore %d: %s.",
      u"wglMakeCurrent이(가) 오류 %d(으)로 실패했습니다: %s.", u"wglMakeCurrent 失敗，錯誤 %d：%s。",
      u"wglMakeCurrent 失败，错误 %d：%s。"}},
    {u"GL_ERROR_MESSAGE_SET_PIXEL_FORMAT",
     {u"SetPixelFormat failed.", u"SetPixelFormat falló.", u"SetPixelFormat ist fehlgeschlagen.",
      u"SetPixelFormat に失敗しました。", u"Échec de SetPixelFormat.", u"SetPixelFormat non riuscito.",
      u"SetPixelFormat이(가) 실패했습니다.", u"SetPixelFormat 失敗。", u"SetPixelFormat 失败。"}},
    {u"GL_ERROR_MESSAGE_CREATE_CONTEXT",
     {u"wglCreateContext failed.", u"wglCreateContext falló.", u"wglCreateContext ist fehlgeschlagen.",
      u"wglCreateContext に失敗しました。", u"Échec de wglCreateContext.", u"wglCreateContext non riuscito.",
      u"wglCreateContext이(가) 실패했습니다.", u"wglCreateContext 失敗。", u"wglCreateContext 失败。"}},
    {u"GL_ERROR_MESSAGE_CHOOSE_PIXEL_FORMAT",
     {u"ChoosePixelFormat failed.", u"ChoosePixelFormat falló.", u"ChoosePixelFormat ist fehlgeschlagen.",
      u"ChoosePixelFormat に失敗しました。", u"Échec de ChoosePixelFormat.", u"ChoosePixelFormat non riuscito.",
      u"ChoosePixelFormat이(가) 실패했습니다.", u"ChoosePixelFormat 失敗。", u"ChoosePixelFormat 失败。"}},
    {u"GL_ERROR_UPDATE_DRIVER",
     {u"Updating your video card driver, with the latest driver from the manufacturer of your video card, may "
      u"solve this issue.",
      u"Actualizar el controlador de la tarjeta de vídeo con el controlador más reciente del fabricante de la "
      u"tarjeta puede solucionar este problema.",
      u"Eine Aktualisierung des Grafikkartentreibers mit dem neuesten Treiber des Herstellers Ihrer Grafikkarte "
      u"kann dieses Problem beheben.",
      u"ビデオ カードの製造元の最新ドライバーでビデオ カード ドライバーを更新すると、この問題が解決する場合があります。",
      u"La mise à jour du pilote de votre carte vidéo avec le dernier pilote du fabricant de votre carte vidéo "
      u"peut résoudre ce problème.",
      u"Aggiornare il driver della scheda video con il driver più recente del produttore della scheda video "
      u"potrebbe risolvere il problema.",
      u"비디오 카드 제조업체의 최신 드라이버로 비디오 카드 드라이버를 업데이트하면 이 문제가 해결될 수 있습니다.",
      u"使用顯示卡製造商提供的最新驅動程式更新顯示卡驅動程式，可能會解決此問題。",
      u"使用显卡制造商提供的最新驱动程序更新显卡驱动程序可能会解决此问题。"}},
    {u"HOURS_SINGULAR", {u"Hour", u"Hora", u"Stunde", u"時間", u"Heure", u"Ora", u"시간", u"小時", u"小时"}},
    {u"HOURS_PLURAL", {u"Hours", u"Horas", u"Stunden", u"時間", u"Heures", u"Ore", u"시간", u"小時", u"小时"}},
    {u"MINUTES_SINGULAR",
     {u"Minute", u"Minuto", u"Minute", u"分", u"Minute", u"Minuto", u"분", u"分鐘", u"分钟"}},
    {u"MINUTES_PLURAL",
     {u"Minutes", u"Minutos", u"Minuten", u"分", u"Minutes", u"Minuti", u"분", u"分鐘", u"分钟"}},
    {u"SECONDS_SINGULAR",
     {u"Second", u"Segundo", u"Sekunde", u"秒", u"Seconde", u"Secondo", u"초", u"秒", u"秒"}},
    {u"SECONDS_PLURAL",
     {u"Seconds", u"Segundos", u"Sekunden", u"秒", u"Secondes", u"Secondi", u"초", u"秒", u"秒"}},
    {u"REMAINING",
     {u"Remaining", u"Restante", u"Verbleibend", u"残り", u"Restant", u"Rimanente", u"남음", u"剩餘", u"剩余"}},
};

// Builds a new table on every call; that the process has just one comes from the static in
// GetFrameworkStringTable, its only caller. The work is 35 ids with nine texts each, 315 strings
// in all, which is why it is done once and on first use rather than for each lookup.
RCPtr<LStringTable> MakeFrameworkStringTable()
{
    // The map is local and is filled completely before the table is made from it, so no caller can
    // see a table with part of the texts. Ids act as keys here, so every row needs an id of its
    // own.
    StringTableMap entries;
    // The loop visits kFrameworkStringCount rows, not just those written out. If the constant were
    // larger than the number of rows, the remaining rows would be zero-filled and a null id would
    // reach the WideString constructor; if it were smaller, the array would not compile. Adding or
    // removing a text therefore means changing the constant in the header as well.
    for (const FrameworkText& text : kFrameworkTexts) {
        // A fresh entry for each row, so that no text of the previous row is carried over;
        // emplacing into an entry that already had the language would not be a reliable way to
        // replace its text.
        StringTableEntry entry;
        // The same index reads both arrays, which pairs each text with its language number. For
        // EDIT_CUT, index 0 files "Cut" under 9, index 1 files "Cortar" under 10, index 7 the
        // traditional Chinese text under 0x7C04 and index 8 the simplified one under 4. The bound
        // must equal the length of both arrays: a smaller one would drop the last languages
        // silently, a larger one would read past the end.
        for (std::size_t language = 0; language < 9; ++language)
            entry.texts.emplace(kFrameworkLanguages[language], WideString(text.texts[language]));
        // The entry is passed as an lvalue and so copied into the map. It has to be filled before
        // this step, since texts added to the local entry afterwards would not reach the table.
        entries.emplace(WideString(text.id), entry);
    }
    // No language is chosen here, so the table keeps the setting it is made with. The other eight
    // languages are present in its entries even though the framework's own lookups answer in
    // English.
    return MakeStringTable(entries);
}

} // namespace

// May be called from any thread, also for the first time: callers that arrive while the table is
// being made wait for it to be finished. If making it throws, the static counts as not initialised
// and the next call tries again. A caller may keep the result for as long as it likes, even into
// the destructors of other static objects, because the static is a plain pointer with no
// destructor of its own to run at exit.
RCPtr<LStringTable> GetFrameworkStringTable()
{
    // Made once under the thread-safe initialisation of local statics, and
    // never destroyed: callers keep it until the process ends.
    static LStringTable* const table = [] {
        // This smart pointer lives only until the end of the lambda, when it gives up its
        // reference; without a further one the table would go with it.
        RCPtr<LStringTable> made = MakeFrameworkStringTable();
        // The extra reference belongs to the static pointer and is deliberately never released. It
        // keeps the count above zero when made is destroyed and whenever the last caller lets go,
        // so the table is not deleted while the static still points to it.
        made->AddRef();
        // The raw pointer is read before made is destroyed, and it stays valid afterwards because
        // of the reference added above.
        return made.Get();
    }();
    // Each call wraps the same raw pointer in a smart pointer of its own, so what callers do with
    // theirs does not touch the reference held for the static.
    return RCPtr<LStringTable>(table);
}

} // namespace KW
