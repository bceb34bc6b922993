<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The English face of the settings dialog, its warning box and its help
     document. The source texts are the dialog's own Japanese texts; the
     dialog's title is the product's name and is not translated. -->
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Tazuneko</name>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>絵文字出現パターン</source>
        <translation>Order of the pictures</translation>
    </message>
    <message>
        <source>ランダム</source>
        <translation>Random</translation>
    </message>
    <message>
        <source>順番</source>
        <translation>In turn</translation>
    </message>
    <message>
        <source>背景色の設定</source>
        <translation>Background colour</translation>
    </message>
    <message>
        <source>ヘルプ</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>黒</source>
        <translation>Black</translation>
    </message>
    <message>
        <source>赤</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>緑</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>紫</source>
        <translation>Purple</translation>
    </message>
    <message>
        <source>青</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>各絵文字のコメント</source>
        <translation>Comment on each picture</translation>
    </message>
    <message>
        <source>表示する</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>表示しない</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>設定を保存できませんでした。</source>
        <translation>The settings could not be saved.</translation>
    </message>
    <message>
        <source>保存先:</source>
        <translation>File:</translation>
    </message>
    <message>
        <source>理由:</source>
        <translation>Reason:</translation>
    </message>
    <message>
        <source>Tazuneko.html</source>
        <translation>Tazuneko.en.html</translation>
    </message>
</context>
</TS>
