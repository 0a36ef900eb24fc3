// The texts of the program's Russian interface that the random-key walk tells its screens by.
#include "random_keys_screens.h"

namespace random_keys {

// Supplies the Russian wording by which a walk over the program's screens can tell where it is.
// Two lists are built together: one pairs texts with Screen values, the kind Walker::giveKeys
// takes to choose what to type, and the other pairs texts with Landmark values. Some wording
// stands in both lists, such as the exit dialog's, so a change to it has to be made twice.
// Screen::OTHER has no text here; the walker treats it as a screen it cannot tell.
const RecognisedTexts& russianTexts() {
    // Built once, on the first call. Spelling and spacing are part of the data: many words mix
    // Latin look-alikes into the Cyrillic, as the Latin "p" in "Экспеpимент", so a retyped word
    // can look the same and still be a different string. Trailing spaces count too: CHAIN_NUMBER
    // ends in seven spaces and SHOWN_CHAIN_NUMBER in eight, so the first text is a prefix of the
    // second. Trimming them would make the two equal, though Walker::gesture avoids the record's
    // present chain only for CHAIN_NUMBER.
    static const RecognisedTexts texts = {
        {
            {Screen::TITLE, "ИЗУЧЕHИЕ ЯВЛЕНИЯ РЕЗОНАНСА"},
            {Screen::MENU_EXPERIMENT, "Экспеpимент для изучения явления резонанса.   <ESC> - выход"},
            {Screen::MENU_PROCESSING, "Обpаботка данных последнего экспеpимента.    <ESC> - выход"},
            {Screen::MENU_ANALYSIS, "Анализ результатов всех экспеpиментов.    <ESC> - выход"},
            {Screen::MENU_EXIT, "Выход"},
            {Screen::EXIT_DIALOG, "ЧТО ДЕЛАТЬ:"},
            {Screen::CIRCUIT_KIND, "Собеpите электpическую схему,"},
            {Screen::FREQUENCY, "Выбоp частоты генеpатоpа"},
            {Screen::MEASUREMENT, "<ENTER> - запомнить данные,      <ESC> - игноpиpовать данные"},
            {Screen::MODE_MENU, "Укажите режим"},
            {Screen::MANUAL_HELP, "<ENTER> - пpодолжаем обpаботку.       "},
            {Screen::CURSOR, "Опpеделение кооpдинат на гpафике экспеpиментальной зависимости"},
            {Screen::MANUAL_ENTRY, "Введите найденные значения параметров:"},
            {Screen::AUTOMATIC_HELP, "<ENTER> - начинаем обpаботку."},
            {Screen::FIT_RESULTS, "<ENTER> - записать результаты."},
            {Screen::RECORD_QUESTION, "Для записи результатов обработки"},
            {Screen::FULL_TABLE, "Таблица результатов заполнена !!!"},
            {Screen::TABLE, " Режим просмотра данных.         F1 - помощь, ESC - выход."},
            {Screen::GRAPHS, " Режим просмотра графиков.       F1 - помощь, ESC - выход."},
            {Screen::RECORD_NUMBER, "Укажите номер записи:        "},
            {Screen::CHAIN_NUMBER, "Укажите номер цепочки:       "},
            {Screen::SHOWN_CHAIN_NUMBER, "Укажите номер цепочки:        "},
            {Screen::SAVE_DIALOG, "Укажите имя файла для записи"},
            {Screen::LOAD_DIALOG, "Укажите имя файла для чтения"},
        },
        {
            {Landmark::FREQUENCY_SCREEN, "Выбоp частоты генеpатоpа"},
            {Landmark::MEASUREMENT, "Результат измеpения"},
            {Landmark::UNIT_NOT_ANSWERING, "Установка не отвечает."},
            {Landmark::FAILED_LINK, "Сбой в pаботе - не устанавливается связь."},
            {Landmark::EXIT_DIALOG, "ЧТО ДЕЛАТЬ:"},
            {Landmark::PROCESSING_SCREEN, "Обpаботка pезультатов"},
            {Landmark::MODE_MENU, "Укажите режим"},
            {Landmark::MANUAL_ENTRY, "Введите найденные значения параметров:"},
            {Landmark::RIGHT_GRADING, "Отлично!!! Вы правильно определили параметры."},
            {Landmark::WRONG_GRADING, "К сожалению, вы ошиблись в определении параметров."},
            {Landmark::FIT_SHOWN, "ИТОГОВЫЕ ЗНАЧЕНИЯ ПАРАМЕТРОВ: "},
            {Landmark::FAILED_FIT, "Обpаботка НЕВОЗМОЖНА!!!"},
            {Landmark::RECORD_QUESTION, "Для записи результатов обработки"},
            {Landmark::FULL_TABLE_REFUSAL, "Таблица результатов заполнена !!!"},
            {Landmark::ANALYSIS_SCREEN, "Анализ pезультатов"},
            {Landmark::DELETE_DIALOG, "В режиме УДАЛИТЬ ЭКСПЕРИМЕНТ"},
            {Landmark::CHANGE_DIALOG, "В режиме ИЗМЕНИТЬ НОМЕР ЦЕПОЧКИ"},
            {Landmark::GRAPHS, "Номеpа цепочек указаны спpава"},
            {Landmark::SAVE_DIALOG, "Укажите имя файла для записи"},
            {Landmark::LOAD_DIALOG, "Укажите имя файла для чтения"},
            {Landmark::SAVE, "Данные записаны на файл!!!"},
            {Landmark::FAILED_SAVE, "Нельзя писать в эту директорию!!!"},
            {Landmark::REJECTED_FILE, "В выбранном файле нет данных!!!"},
        },
    };
    // The reference stays valid after the return because the object is static, and every call
    // gives the same one.
    return texts;
}

}  // namespace random_keys
