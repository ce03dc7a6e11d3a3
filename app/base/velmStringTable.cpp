/*
 * Holds the program's message texts as a constant table of id and text pairs. They are registered
 * as string resources of the module only once, on the first lookup or the first explicit call.
 * velmLoadString registers first and then finds a text by its numeric id, so a caller needs no
 * start-up step. An id with no entry gives an empty CString.
 */
#include "velmStringTable.h"

#include <cstring>
#include <mutex>
#include <string>

#include "win/resource.h"

namespace {

struct StringEntry {
  UINT id;
  // A string literal, so the pointer stays valid for the whole run.
  const char* text;
};

constexpr StringEntry kStrings[] = {
    {IDS_ENGINE_INIT_FAILED, "VELMORA Render Engineの初期化に失敗しました。"},
    {IDS_FLOW_LOAD_FAILED, "Flowファイルの読み込みに失敗しました。\nプラグインDLLが存在するか確認して下さい。"},
    {IDS_MEDIA_RETRY_DEFAULT,
     "ﾒﾃﾞｨｱ情報の読み込みに失敗しました。ﾊｰﾄﾞｳｪｱの制限によって、初期化出来ない場合もありますので、"
     "一時的にメディア情報を初期状態に戻し、起動を試みます。"},
    {IDS_MEDIA_FATAL, "ﾒﾃﾞｨｱ情報の読み込みに失敗しました。ｱﾌﾟﾘｹｰｼｮﾝは終了します。"},
    {IDS_MEDIA_DUPLICATE, "同じﾒﾃﾞｨｱが既に登録されています。"},
    {IDS_MEDIA_RELOAD_CONFIRM,
     "ﾒﾃﾞｨｱを再読み込みします。読み込み中は、一切の機能が停止しますので、ご了承ください。\n\n"
     "再読み込みを実行しますか?"},
    {IDS_MEDIA_RESET_FAILED,
     "ﾒﾃﾞｨｱの読み込みに失敗しました。追加したﾒﾃﾞｨｱを削除して、再読み込みをもう一度行ってください。"},
    {IDS_MEDIA_STORE_FAILED, "ﾒﾃﾞｨｱﾌｧｲﾙの保存に失敗しました。"},
    {IDS_MEDIA_LOAD_FAILED,
     "ﾒﾃﾞｨｱﾌｧｲﾙの読み込みに失敗しました。他のﾒﾃﾞｨｱﾌｧｲﾙを選択するまで、機能を停止します。"},
    {IDS_SCENE_LOAD_FAILED, "ｼｰﾝﾌｧｲﾙの読み込みに失敗しました。"},
    {IDS_SCENE_STORE_FAILED, "ｼｰﾝﾌｧｲﾙの保存に失敗しました。"},
    {IDS_TAKE_CHANGED, "ﾃｲｸ情報が変更されています。ﾃｲｸﾌｧｲﾙを保存しますか?"},
    {IDS_SCENE_CHANGED, "ｼｰﾝ情報が変更されています。ｼｰﾝﾌｧｲﾙを保存しますか?"},
    {IDS_MEDIA_CHANGED, "ﾒﾃﾞｨｱ情報が変更されています。ﾒﾃﾞｨｱﾌｧｲﾙを保存しますか?"},
    {IDS_MEDIA_LOAD_CONFIRM,
     "ﾒﾃﾞｨｱﾌｧｲﾙに含まれるﾒﾃﾞｨｱによっては、読み込みに失敗する場合があります。また読み込み中は、"
     "一切の機能が停止しますので、ご了承ください。\n\n読み込みを実行しますか?"},
    {IDS_SETTINGS_CAPTION, "設定ﾀﾞｲｱﾛｸﾞ"},
    {IDS_SETTINGS_CHANGED, "変更した項目は、ｱﾌﾟﾘｹｰｼｮﾝを再起動した後，有効になります。"},
    {IDS_HIGH_VIDEO_MEMORY,
     "使用できるビデオメモリが多いので、高解像度で映像を生成できます。ファイルメニューの環境設定より、"
     "「内部ﾚﾝﾀﾞﾘﾝｸﾞの解像度」を「高解像度」に変更してみてください。"},
    {IDS_SCREEN_MODE, "画面の設定が最適な状態になっていません。\n32Bitカラーモードに変更してみてください。"},
    {IDS_SKIN_MISSING, "ｽｷﾝﾌｧｲﾙが見つかりません。"},
    {IDS_LOW_VIDEO_MEMORY,
     "使用できるﾋﾞﾃﾞｵﾒﾓﾘが、4MB未満です。扱えるﾒﾃﾞｨｱが制限されますので，起動できない場合があります。"},
    {IDS_DIRECTX_INIT_FAILED, "DirectXの初期化に失敗しました。適切な画面モードが見つかりませんでした。"},
    // Direct3D here is Mesa's OpenGL: the page says how to get it.
    {IDS_TAKE_LOAD_FAILED, "ﾃｲｸﾌｧｲﾙの読み込みに失敗しました。"},
    {IDS_TAKE_STORE_FAILED, "ﾃｲｸﾌｧｲﾙの保存に失敗しました。"},
    {IDS_TAKE_LOAD_CONFIRM, "ﾃｲｸﾌｧｲﾙを読み込むと、現在のﾃｲｸ情報は失われます。\n\n読み込みを実行しますか?"},
    {IDS_NOT_A_WAVE_FILE,
     "ｻｳﾝﾄﾞﾌｧｲﾙの読み込みに失敗しました。他のﾌｧｲﾙを選択してください。\n\n"
     "読み込み可能なWaveファイルは、44.1KHzでサンプリングしたものに限ります。"},
    {IDS_TAKE_SCENES_BAD, "ﾃｲｸﾌｧｲﾙの読み込みに失敗しました。ﾃｲｸﾌｧｲﾙに含まれるｼｰﾝ情報が不正です。"},
    {IDS_TAKE_MEDIA_BAD,
     "ﾃｲｸﾌｧｲﾙの読み込みに失敗しました。ﾃｲｸﾌｧｲﾙに含まれるﾒﾃﾞｨｱ情報が不正です。"
     "正常なﾒﾃﾞｨｱﾌｧｲﾙを読み込むまで、機能を停止します。"},
    {IDS_DIRECTX_DOWNLOAD_URL, "https://docs.mesa3d.org/download.html"},
    {IDS_DIRECTX_MISSING,
     "DirectX8.1が見つかりません。DirectX8.1がインストールされていませんと、velmoraは起動出来ません。"},
    {IDS_EXPORT_NO_SOUND,
     "ｻｳﾝﾄﾞﾄﾗｯｸにwaveﾌｧｲﾙが割り当てられていませんので、ｻｳﾝﾄﾞはﾑｰﾋﾞｰに含まれません。出力されるﾑｰﾋﾞｰﾌｧｲﾙは、"
     "現在再生されているＣＤやｻｳﾝﾄﾞに基づいてﾌﾞﾛｰされます。この方法では、映像と音楽が同期しません。もし、同期させた場合には、"
     "一度waveﾌｧｲﾙに音楽を変換し、ｻｳﾝﾄﾞﾄﾗｯｸに登録してください。"},
    {IDS_EXPORT_WRITE_FAILED, "ﾑｰﾋﾞｰﾌｧｲﾙを書き込めませんでした。ﾃﾞｨｽｸの空きと出力先を確認してください。"},
    {IDS_SETTINGS_STORE_FAILED, "設定ﾌｧｲﾙの保存に失敗しました。"},
    {IDS_SCENE_RECALL_REFUSED, "ｼｰﾝの呼び出しに失敗しました。ｼｰﾝ情報が不正です。"},
    {IDS_MEDIA_LOAD_KEPT, "ﾒﾃﾞｨｱﾌｧｲﾙの読み込みに失敗しました。現在のﾒﾃﾞｨｱをそのまま使用します。"},
    {IDS_TAKE_MEDIA_KEPT,
     "ﾃｲｸﾌｧｲﾙの読み込みに失敗しました。ﾃｲｸﾌｧｲﾙに含まれるﾒﾃﾞｨｱ情報が不正です。現在のﾒﾃﾞｨｱをそのまま使用します。"},
    {IDS_MEDIA_MISSING_AT_START,
     "ｼｰﾝで使用しているﾒﾃﾞｨｱの読み込みに失敗しました。ﾌｧｲﾙ名はvelmora.logに記録されています。"},
    {IDS_MEDIA_REFUSED, "ﾒﾃﾞｨｱﾌｧｲﾙの読み込みに失敗しました。選択したﾒﾃﾞｨｱは登録されませんでした。"},
    {IDS_SOUND_FILE_UNREADABLE, "ｻｳﾝﾄﾞﾌｧｲﾙの読み込みに失敗しました。他のﾌｧｲﾙを選択してください。"},
};

}  // namespace

void velmRegisterStringTable() {
  static std::once_flag once;
  // call_once also guards against two threads that make their first lookups at the same time: one
  // registers, and the other waits until the table is complete.
  std::call_once(once, [] {
    // Each entry is registered under the decimal text of its id; for example, 61204 becomes
    // "61204". Its size is the byte count from strlen, not the character count, and leaves out the
    // terminating null.
    for (const StringEntry& entry : kStrings)
      win::RegisterResource(kVelmoraModule, "RT_STRING", std::to_string(entry.id).c_str(), entry.text,
                            std::strlen(entry.text));
  });
}

CString velmLoadString(UINT id) {
  // Registration comes first, so a lookup works even when no one has called
  // velmRegisterStringTable.
  velmRegisterStringTable();
  const win::ResourceData data = win::FindResourceData(kVelmoraModule, "RT_STRING", static_cast<int>(id));
  if (!data) return CString();
  // The length comes from the stored size rather than from a search for a terminator, because only
  // the strlen bytes were registered.
  return CString(static_cast<const char*>(data.data), static_cast<int>(data.size));
}
